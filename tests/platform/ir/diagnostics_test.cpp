// Diagnostics reach the context's handler exactly once, whichever way they are finished, and
// go to stderr when there is no handler.

#include "vesk/IR/Diagnostics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "vesk/IR/AttrTypePrinter.h"
#include "vesk/IR/BuiltinAttributes.h"
#include "vesk/IR/Location.h"
#include "vesk/IR/VeskContext.h"

using namespace vesk;

namespace {

// The constructor installs a handler on the context that copies each diagnostic's text and
// severity into two parallel vectors. A test emits at `loc`, lets the diagnostic finish, then
// reads the vectors to see what arrived and in what order.
class DiagnosticsTest : public ::testing::Test {
 protected:
  DiagnosticsTest() {
    ctx.setDiagnosticHandler([this](const Diagnostic& d) {
      messages.push_back(d.str());
      severities.push_back(d.getSeverity());
    });
  }

  VeskContext ctx;
  // Built from `ctx`, so it has to stay declared after it: members are initialized in declaration
  // order.
  Location loc = FileLineColLoc::get(&ctx, "shader.spv", 4, 2);
  std::vector<std::string> messages;
  std::vector<DiagnosticSeverity> severities;
};

// Returning converts the in-flight diagnostic to a failed result, and that conversion counts as
// finishing it, so the caller has nothing left to report.
zarn::LogicalResult failWith(Location loc) { return emitError(loc) << "as a result"; }
zarn::FailureOr<int> failOrWith(Location loc) { return emitError(loc, "as a failure-or"); }

TEST_F(DiagnosticsTest, ReportedExactlyOnceWhicheverWayItEnds) {
  // `emit` finishes one diagnostic in a particular way, and `reports` is how many handler calls
  // that must cause.
  struct Case {
    const char* name;
    std::function<void(Location)> emit;
    size_t reports;
  };
  std::vector<Case> cases = {
      {"converted", [](Location l) { EXPECT_TRUE(zarn::failed(failWith(l))); }, 1},
      {"failure-or", [](Location l) { EXPECT_TRUE(failOrWith(l).failed()); }, 1},
      {"destroyed", [](Location l) { emitError(l, "dropped on the floor"); }, 1},
      {"reported, then destroyed",
       [](Location l) {
         InFlightDiagnostic d = emitError(l, "x");
         // The first call delivers the message. The second call, the text streamed afterwards and
         // the destructor must add nothing, so the count stays at 1.
         d.report();
         d.report();
         d << "after";
       },
       1},
      {"moved, then both destroyed",
       [](Location l) {
         InFlightDiagnostic a = emitError(l, "x");
         InFlightDiagnostic b = std::move(a);
         // The move leaves `a` inactive, so of the two destructors only the one of `b` reports.
         EXPECT_FALSE(a.isActive());
       },
       1},
      {"assigned over",
       [](Location l) {
         InFlightDiagnostic a = emitError(l, "first");
         // Overwriting an active diagnostic must not lose it: "first" is reported as well as
         // "second", which makes 2.
         a = emitError(l, "second");
       },
       2},
      {"abandoned",
       [](Location l) {
         InFlightDiagnostic d = emitError(l, "x");
         d.abandon();
       },
       0},
  };
  for (const Case& c : cases) {
    // Counts are per case, so messages from the case before must go first.
    messages.clear();
    c.emit(loc);
    EXPECT_EQ(messages.size(), c.reports) << c.name;
  }
}

TEST_F(DiagnosticsTest, StreamsEveryKindOfValue) {
  Type i32 = IntegerType::get(&ctx, 32);
  // The `uint8_t` must print as the number 200, while `' '` prints as a character. `+` binds
  // tighter than `<<`, so the two twines are joined to "tw9" before they are streamed. The
  // temporary dies at the end of the statement, which is when the message arrives.
  emitError(loc, "id ") << 42u << ", offset " << int64_t(-7) << ", max "
                        << std::numeric_limits<uint64_t>::max() << ", byte " << uint8_t(200) << ' '
                        << zarn::StringRef("ref") << ' ' << std::string("str") << ' '
                        << zarn::Twine("tw") + zarn::Twine(9) << " type " << i32 << " attr "
                        << Attribute(IntegerAttr::get(i32, 5)) << " at " << loc;
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0],
            "id 42, offset -7, max 18446744073709551615, byte 200 ref str tw9 type i32 attr 5: i32 "
            "at \"shader.spv\":4:2");
  emitWarning(loc, "w");
  emitRemark(loc, "r");
  // The error streamed above is still recorded, so it comes before the warning and the remark.
  EXPECT_EQ(severities,
            (std::vector<DiagnosticSeverity>{DiagnosticSeverity::Error, DiagnosticSeverity::Warning,
                                             DiagnosticSeverity::Remark}));
}

TEST_F(DiagnosticsTest, HostileTypesStayShortInMessages) {
  Type doubling = IntegerType::get(&ctx, 32);
  // Each round names the previous type twice, so the full spelling would hold 2^64 copies of `i32`
  // although only 64 function types are requested.
  for (int i = 0; i < 64; ++i) doubling = FunctionType::get(&ctx, {doubling, doubling}, {});
  emitError(loc, "bad type ") << doubling;
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].size(), std::string("bad type ").size() + kDiagnosticPrintBudget + 3);
}

// Uses a context of its own, because the fixture's constructor would install a handler.
TEST(Diagnostics, WithoutAHandlerGoToStderr) {
  VeskContext ctx;
  testing::internal::CaptureStderr();
  emitError(FileLineColLoc::get(&ctx, "a.spv", 1, 9), "no handler");
  emitWarning(UnknownLoc::get(&ctx), "nowhere");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\"a.spv\":1:9: error: no handler\nunknown: warning: nowhere\n");
}

TEST(Diagnostics, AHandlerMayEmitAgain) {
  VeskContext ctx;
  std::vector<std::string> seen;
  ctx.setDiagnosticHandler([&](const Diagnostic& d) {
    seen.push_back(d.str());
    // The nested error calls this handler again before the outer call returns. Recording the
    // message before this check makes the size 2 by then, which ends the recursion.
    if (seen.size() == 1) emitError(d.getLocation(), "note from the handler");
  });
  emitError(UnknownLoc::get(&ctx), "first");
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "note from the handler"}));
}

}  // namespace
