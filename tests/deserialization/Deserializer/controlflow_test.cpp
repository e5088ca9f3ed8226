/*
 * Decodes small SPIR-V modules and compares the outcome with exact text: either the printed IR,
 * where phis have become block arguments and branches pass their values, or the one diagnostic
 * that a malformed module must give. One module comes from a prepared file; the rest are written
 * word by word through helpers that append to a WordBuilder and return it, so nested calls emit
 * from the inside out. The words form a stream, so types have to come before the functions that
 * use them, and in a well-formed body a terminator has to end a block before the next label. The
 * table of refusals runs with structurizing both off and on.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/Decode.h"
#include "support/WordBuilder.h"
#include "test_files.h"
#include "vesk/SPIRVDialect/SPIRVEnums.h"

namespace vesk::test {
namespace {

using spirv::FunctionControl;
using spirv::LoopControl;
using spirv::Opcode;
using spirv::SelectionControl;

// The switch prints its default successor first and then one successor per literal, so for
// "switched" the default is block7, 1 goes to block8, 7 to block9 and 9 to block7 again, with %6
// passed on both edges to block7. In "twice" both edges of one conditional reach block11, and each
// has to carry %13. In "loop" the header block13 takes 0 from the entry and %19 from the back edge
// of block14. Block and value numbers run on through the whole module, so a change to one function
// renumbers the text of those after it.
TEST(ControlFlow, PhiValuesTravelAlongEveryEdge) {
  EXPECT_EQ(
      decodeFile("controlflow_edges", /*structurize=*/false).ir,
      R"(spirv.module {addressing_model = Logical, memory_model = GLSL450, vce_triple = vce<1.1, [Shader, Linkage], []>}
  block0:
    spirv.Func {sym_name = "weighted", function_type = fn<(i1), ()>, function_control = None}
      block1(%0: i1):
        %1: si32 = spirv.Constant {value = 1: si32}
        %2: si32 = spirv.Constant {value = 2: si32}
        spirv.BranchConditional %0 -> block3(%1), block4(%2, %0) {branch_weights = [7: i32, 9: i32]}
      block2:
        spirv.Return
      block3(%3: si32):
        spirv.Branch -> block2
      block4(%4: si32, %5: si32):
        spirv.Branch -> block2
    spirv.Func {sym_name = "switched", function_type = fn<(si32), ()>, function_control = None}
      block5(%6: si32):
        spirv.Switch %6 -> block7(%6), block8, block9, block7(%6) {literals = [1: i32, 7: i32, 9: i32]} at "edges.comp":3:7
      block6(%7: si32):
        spirv.Return
      block7(%8: si32):
        spirv.Branch -> block6(%8)
      block8:
        %9: si32 = spirv.Constant {value = 1: si32}
        %10: si32 = spirv.IAdd %6, %9
        spirv.Branch -> block6(%10)
      block9:
        %11: si32 = spirv.Constant {value = 2: si32}
        spirv.Branch -> block6(%11)
    spirv.Func {sym_name = "twice", function_type = fn<(i1), ()>, function_control = None}
      block10(%12: i1):
        %13: si32 = spirv.Constant {value = 1: si32}
        spirv.BranchConditional %12 -> block11(%13), block11(%13)
      block11(%14: si32):
        spirv.Return
    spirv.Func {sym_name = "loop", function_type = fn<(i1), ()>, function_control = None}
      block12(%15: i1):
        %16: si32 = spirv.Constant {value = 0: si32}
        spirv.Branch -> block13(%16)
      block13(%17: si32):
        spirv.BranchConditional %15 -> block16, block15
      block14:
        %18: si32 = spirv.Constant {value = 1: si32}
        %19: si32 = spirv.IAdd %17, %18
        spirv.Branch -> block13(%19)
      block15:
        spirv.Return
      block16:
        spirv.Branch -> block14
    spirv.Func {sym_name = "bare", function_type = fn<(si32), ()>, function_control = None}
      block17(%20: si32):
        spirv.Switch %20 -> block18 {literals = []}
      block18:
        spirv.Return
)");
}

// One malformed module and what decoding it must report. The text in what serves only as a trace
// when a check fails.
struct Refusal {
  const char *what;
  // Appends to a builder that already holds the module header, so a body must not write a header
  // of its own.
  std::function<void(WordBuilder &)> body;
  // Compared as a whole and as the only diagnostic, so a reworded message or a second report fails
  // the test.
  std::string message;
};

// Ids of the refusals: types and constants, two functions, labels, values.
constexpr uint32_t kVoid = 1;
// Declared signed, which is why its values print as si32. The helpers for phis use this type for
// their results.
constexpr uint32_t kInt = 2;
constexpr uint32_t kBool = 3;
// A constant of this type takes two words, and a case literal of a switch on it would too.
constexpr uint32_t kLong = 4;
constexpr uint32_t kFnVoid = 5;
constexpr uint32_t kOne = 6;
constexpr uint32_t kTrue = 7;
constexpr uint32_t kLongOne = 8;
constexpr uint32_t kFloat = 9;
// Numbered 12 because 10 and 11 are the ids of the two functions.
constexpr uint32_t kHalf = 12;
constexpr uint32_t kFunction = 10;
constexpr uint32_t kOtherFunction = 11;
// The messages quote raw ids, so renumbering a label here means changing the expected texts as
// well: kEntry appears in them as 20, kA as 21, kB as 22 and kC as 23.
constexpr uint32_t kEntry = 20;
constexpr uint32_t kA = 21;
constexpr uint32_t kB = 22;
constexpr uint32_t kC = 23;
// A second function needs an entry label of its own, since an id may be defined only once in a
// module.
constexpr uint32_t kOtherEntry = 29;
constexpr uint32_t kValue = 30;
constexpr uint32_t kPhi = 31;
constexpr uint32_t kOtherPhi = 32;
constexpr uint32_t kThirdPhi = 33;
// No instruction in these modules defines this id, so using it as a condition, selector, type or
// phi value has to end in the message for an unknown id.
constexpr uint32_t kUndefined = 99;

// Types precede the constants that name them, because operands refer back to ids already read. The
// 64-bit one is written low word first, as 1 then 0, and 0x3F000000 is the bit pattern of 0.5 as a
// 32-bit float.
WordBuilder &types(WordBuilder &b) {
  return b.instruction(Opcode::OpTypeVoid, kVoid)
      .instruction(Opcode::OpTypeInt, kInt, 32u, 1u)
      .instruction(Opcode::OpTypeBool, kBool)
      .instruction(Opcode::OpTypeInt, kLong, 64u, 0u)
      .instruction(Opcode::OpTypeFunction, kFnVoid, kVoid)
      .instruction(Opcode::OpConstant, kInt, kOne, 1u)
      .instruction(Opcode::OpConstantTrue, kBool, kTrue)
      .instruction(Opcode::OpConstant, kLong, kLongOne, 1u, 0u)
      .instruction(Opcode::OpTypeFloat, kFloat, 32u)
      .instruction(Opcode::OpConstant, kFloat, kHalf, 0x3F000000u);
}

// The types, then a void function opened at its entry label.
WordBuilder &begin(WordBuilder &b, uint32_t function = kFunction, uint32_t entry = kEntry) {
  // The types may be written only once per module, so only kFunction brings them along. A body
  // that begins kOtherFunction needs an earlier begin() with the defaults, or a direct call of
  // types(); the two tests with wide switches do the latter because their own constants have to
  // stand between the types and the function.
  if (function == kFunction) types(b);
  // The entry block stays open on return: the caller adds its instructions and a terminator, and
  // end() or an explicit OpFunctionEnd closes the function.
  return b.instruction(Opcode::OpFunction, kVoid, function, FunctionControl::None, kFnVoid)
      .instruction(Opcode::OpLabel, entry);
}

WordBuilder &ret(WordBuilder &b) { return b.instruction(Opcode::OpReturn); }
// Writes the return as well as the end of the function, so it must follow a block that has no
// terminator yet.
WordBuilder &end(WordBuilder &b) { return ret(b).instruction(Opcode::OpFunctionEnd); }
// Opens a block without ending the one before, which is why the bodies emit a branch or a return
// first.
WordBuilder &label(WordBuilder &b, uint32_t id) { return b.instruction(Opcode::OpLabel, id); }
WordBuilder &branch(WordBuilder &b, uint32_t target) {
  return b.instruction(Opcode::OpBranch, target);
}
// The condition is the module-level constant kTrue, so a body needs no value of its own, and the
// two targets are all that varies.
WordBuilder &conditional(WordBuilder &b, uint32_t ifTrue, uint32_t ifFalse) {
  return b.instruction(Opcode::OpBranchConditional, kTrue, ifTrue, ifFalse);
}
// The operands after the result are passed on as they come, value before parent. Nothing here
// checks that they pair up, which lets the table write a phi with a dangling value. The result
// type is fixed to kInt; phis of other types are written out with instruction().
template <typename... Pairs>
WordBuilder &phi(WordBuilder &b, uint32_t result, Pairs... valueParentPairs) {
  return b.instruction(Opcode::OpPhi, kInt, result, valueParentPairs...);
}

// A phi of `count` parents from `firstParent` on (or down, when `reversed`), each passing one,
// then one from `lastParent` when it is not 0.
WordBuilder &widePhi(WordBuilder &b, uint32_t result, uint32_t firstParent, uint32_t count,
                     bool reversed = false, uint32_t lastParent = 0) {
  // The operands are collected in a vector because their number is known only at run time, unlike
  // the argument pack of phi().
  std::vector<uint32_t> operands{kInt, result};
  // With firstParent 49, count 9 and reversed set, the parents are 49, 48 and so on down to 41.
  // The subtraction is unsigned, so firstParent must be at least count - 1 or it wraps round.
  for (uint32_t i = 0; i < count; ++i)
    operands.insert(operands.end(), {kOne, reversed ? firstParent - i : firstParent + i});
  // 0 can stand for no extra parent because SPIR-V ids start at 1.
  if (lastParent != 0) operands.insert(operands.end(), {kOne, lastParent});
  return b.instruction(Opcode::OpPhi, operands);
}

// A body stops right after the instruction at fault when that instruction is refused as it is
// read. Faults that show only once the function is complete need the body to go on to
// OpFunctionEnd, as the last group does through end(). A body should contain a single fault, since
// exactly one diagnostic is expected.
const Refusal kRefusals[] = {
    // Branches.
    {"a branch belongs in a block", [](WordBuilder &b) { branch(types(b), kA); },
     "OpBranch must appear inside a block"},
    {"a branch has one target",
     [](WordBuilder &b) { begin(b).instruction(Opcode::OpBranch, kA, kB); },
     "OpBranch must take exactly one target label"},
    {"no branch to the entry block", [](WordBuilder &b) { branch(begin(b), kEntry); },
     "OpBranch cannot target the entry block <id> 20"},
    {"a conditional branch belongs in a block",
     [](WordBuilder &b) { conditional(types(b), kA, kB); },
     "OpBranchConditional must appear inside a block"},
    {"weights come in pairs",
     [](WordBuilder &b) { begin(b).instruction(Opcode::OpBranchConditional, kTrue, kA, kB, 1u); },
     "OpBranchConditional must have condition, true label, false label, and optionally two "
     "branch weights"},
    {"the condition is defined",
     [](WordBuilder &b) { begin(b).instruction(Opcode::OpBranchConditional, kUndefined, kA, kB); },
     "unknown condition <id> 99 in OpBranchConditional"},
    {"the condition belongs to this function",
     [](WordBuilder &b) {
       // kValue is a proper boolean, but it belongs to the first function, which is closed here.
       end(begin(b).instruction(Opcode::OpIEqual, kBool, kValue, kOne, kOne));
       // This begin() adds no types, as the first one has written them. The condition is therefore
       // a known id of the right type, and only its scope is wrong.
       begin(b, kOtherFunction, kOtherEntry)
           .instruction(Opcode::OpBranchConditional, kValue, kA, kB);
     },
     "result <id> 30 is used outside the function or graph that defines it"},
    {"no conditional branch to the entry block",
     [](WordBuilder &b) { conditional(begin(b), kA, kEntry); },
     "OpBranchConditional cannot target the entry block <id> 20"},

    // Switches.
    {"a switch belongs in a block",
     [](WordBuilder &b) { types(b).instruction(Opcode::OpSwitch, kOne, kA); },
     "OpSwitch must appear in a block"},
    {"a switch has a selector and a default",
     [](WordBuilder &b) { begin(b).instruction(Opcode::OpSwitch, kOne); },
     "OpSwitch must at least specify selector and a default target"},
    {"a case has a literal and a label",
     [](WordBuilder &b) { begin(b).instruction(Opcode::OpSwitch, kOne, kA, 3u); },
     "OpSwitch must at have an even number of operands: selector, default target and any number "
     "of literal and label <id> pairs"},
    {"the selector is defined",
     [](WordBuilder &b) { begin(b).instruction(Opcode::OpSwitch, kUndefined, kA); },
     "unknown selector <id> 99 in OpSwitch"},
    {"the selector is an integer",
     [](WordBuilder &b) { begin(b).instruction(Opcode::OpSwitch, kHalf, kA); },
     "OpSwitch selector must be a scalar integer, not f32"},
    {"case literals of a 64-bit selector would be misread",
     [](WordBuilder &b) {
       // Selector, default and six more words make an even count, so a check of parity alone would
       // let this through. Read as one-word literals, the cases would be the pairs (1, 0), (21, 2)
       // and (0, 21), with 0 and 2 taken for labels. The next entry has an odd count and expects
       // the same message, so the width of the selector has to be checked before the parity.
       begin(b).instruction(Opcode::OpSwitch, kLongOne, kA, 1u, 0u, kA, 2u, 0u, kA);
     },
     "OpSwitch on a 64-bit selector is not supported: its case literals take more than one word"},
    {"whatever the parity of its words",
     [](WordBuilder &b) { begin(b).instruction(Opcode::OpSwitch, kLongOne, kA, 1u, 0u, kA); },
     "OpSwitch on a 64-bit selector is not supported: its case literals take more than one word"},
    {"a branch target is opened by an OpLabel",
     [](WordBuilder &b) { branch(begin(b), kA).instruction(Opcode::OpFunctionEnd); },
     "label <id> 21 names a block that no OpLabel opens"},
    {"no case goes to the entry block",
     [](WordBuilder &b) { begin(b).instruction(Opcode::OpSwitch, kOne, kA, 1u, kEntry); },
     "OpSwitch cannot target the entry block <id> 20"},

    // Merges.
    {"a selection merge belongs in a block",
     [](WordBuilder &b) {
       // Only types have been written, so no function or block is open when the merge arrives.
       types(b).instruction(Opcode::OpSelectionMerge, kA, SelectionControl::None);
     },
     "OpSelectionMerge must appear in a block"},
    {"a selection merge has a target and a control",
     [](WordBuilder &b) { begin(b).instruction(Opcode::OpSelectionMerge, kA); },
     "OpSelectionMerge must specify merge target and selection control"},
    {"one selection merge per block",
     [](WordBuilder &b) {
       // The two merges name different targets, so it is the second merge itself that is refused
       // and not a repeated label.
       begin(b)
           .instruction(Opcode::OpSelectionMerge, kA, SelectionControl::None)
           .instruction(Opcode::OpSelectionMerge, kB, SelectionControl::None);
     },
     "a block cannot have more than one OpSelectionMerge instruction"},
    {"a loop merge belongs in a block",
     [](WordBuilder &b) { types(b).instruction(Opcode::OpLoopMerge, kA, kB, LoopControl::None); },
     "OpLoopMerge must appear in a block"},
    {"a loop merge has two targets and a control",
     [](WordBuilder &b) { begin(b).instruction(Opcode::OpLoopMerge, kA, kB); },
     "OpLoopMerge must specify merge target, continue target and loop control"},
    {"no loop merge where a selection merge is",
     [](WordBuilder &b) {
       // The merges go into kA, a block reached by a branch, so the entry block plays no part in
       // this refusal.
       branch(begin(b), kA);
       // The limit of one merge per block is shared by both kinds: the selection merge counts
       // against the loop merge, and the message names the instruction that came second.
       label(b, kA)
           .instruction(Opcode::OpSelectionMerge, kB, SelectionControl::None)
           .instruction(Opcode::OpLoopMerge, kB, kC, LoopControl::None);
     },
     "a block cannot have more than one OpLoopMerge instruction"},
    {"no construct merges at the entry block",
     [](WordBuilder &b) {
       // The entry block is given as the continue target, while the merge target is an ordinary
       // label. The message does not tell the two apart.
       begin(b).instruction(Opcode::OpLoopMerge, kA, kEntry, LoopControl::None);
     },
     "OpLoopMerge cannot target the entry block <id> 20"},

    // Phis, as decoded.
    {"a phi belongs in a block", [](WordBuilder &b) { phi(types(b), kPhi, kOne, kA); },
     "OpPhi must appear in a block"},
    {"a phi has at least one parent",
     [](WordBuilder &b) { begin(b).instruction(Opcode::OpPhi, kInt, kPhi, kOne); },
     "OpPhi must specify result type, result <id>, and variable-parent pairs"},
    {"each phi value has its parent", [](WordBuilder &b) { phi(begin(b), kPhi, kOne, kA, kOne); },
     "OpPhi <id> 31 has a value without a parent"},
    {"a phi's type is defined",
     [](WordBuilder &b) { begin(b).instruction(Opcode::OpPhi, kUndefined, kPhi, kOne, kA); },
     "unknown result type <id> 99 of OpPhi"},
    {"no phi in the entry block", [](WordBuilder &b) { phi(begin(b), kPhi, kOne, kA); },
     "OpPhi <id> 31 cannot be in the entry block"},
    {"a phi names each parent once",
     [](WordBuilder &b) { phi(label(branch(begin(b), kA), kA), kPhi, kOne, kEntry, kOne, kEntry); },
     "OpPhi <id> 31 names parent <id> 20 more than once"},
    {"every phi of a block names the same parents",
     [](WordBuilder &b) {
       // The inner call writes the first phi, whose only parent is kEntry; the outer one writes
       // the second, which adds kA. An extra parent is refused as soon as the second phi is read,
       // so the function need not be finished.
       phi(phi(label(conditional(begin(b), kA, kB), kB), kPhi, kOne, kEntry), kOtherPhi, kOne,
           kEntry, kOne, kA);
     },
     "OpPhi <id> 32 names parent <id> 21, which an earlier OpPhi of its block leaves out"},
    {"a phi of many parents names each once",
     [](WordBuilder &b) { widePhi(label(branch(begin(b), kA), kA), kPhi, 40, 10, false, 43); },
     "OpPhi <id> 31 names parent <id> 43 more than once"},
    {"every phi of a block of many parents names the same parents",
     [](WordBuilder &b) {
       // The first phi names parents 40 to 49. The second names 49 down to 41 and then 50, so both
       // have ten parents and a comparison of counts would find nothing wrong; only looking up 50
       // among the earlier parents does.
       widePhi(widePhi(label(branch(begin(b), kA), kA), kPhi, 40, 10), kOtherPhi, 49, 9, true, 50);
     },
     "OpPhi <id> 32 names parent <id> 50, which an earlier OpPhi of its block leaves out"},

    // Phis, as wired at the end of the function.
    {"a later phi of the block leaves a parent out",
     [](WordBuilder &b) {
       // The entry reaches kB directly and through kA, so kB has two predecessors and its phis
       // need a value for both.
       conditional(begin(b), kA, kB);
       // The first phi names both predecessors and the second only the entry. A parent that is
       // missing, unlike one too many, is not refused while the phi is read.
       phi(phi(label(branch(label(b, kA), kB), kB), kPhi, kOne, kEntry, kOne, kA), kOtherPhi, kOne,
           kEntry);
       // Ending the function is what triggers the check, because only then are the branches
       // matched with the phis.
       end(b);
     },
     "block <id> 21 branches to block <id> 22, but not every OpPhi of the target names it as a "
     "parent"},
    {"every predecessor is a parent",
     [](WordBuilder &b) {
       // kB again has the entry and kA as predecessors, but its only phi leaves out kA, so the
       // edge from 21 to 22 would have no value to pass.
       conditional(begin(b), kA, kB);
       end(phi(label(branch(label(b, kA), kB), kB), kPhi, kOne, kEntry));
     },
     "block <id> 21 branches to block <id> 22, but not every OpPhi of the target names it as a "
     "parent"},
    {"a selection header that a phi leaves out goes by its own label",
     [](WordBuilder &b) {
       // The merge makes the entry block a selection header, and the addition gives it an
       // operation that comes before its branch. With structurizing on, the branch ends up in a
       // block split off from the header, yet the message has to name the label of the source, 20,
       // in both runs.
       begin(b)
           .instruction(Opcode::OpIAdd, kInt, kValue, kOne, kOne)
           .instruction(Opcode::OpSelectionMerge, kB, SelectionControl::None);
       // kB is both the merge target and a direct successor of the header, so the header has an
       // edge to the phi that names only kA.
       conditional(b, kA, kB);
       end(phi(label(branch(label(b, kA), kB), kB), kPhi, kOne, kA));
     },
     "block <id> 20 branches to block <id> 22, but not every OpPhi of the target names it as a "
     "parent"},
    {"a parent ends in a branch",
     [](WordBuilder &b) {
       // kC is a real, closed block that the phi in kB names as a parent, but it ends in OpReturn.
       // There is no branch to which the value could be added, and the refusal is about the kind
       // of terminator.
       conditional(begin(b), kA, kC);
       branch(label(b, kA), kB);
       ret(label(b, kC));
       end(phi(label(b, kB), kPhi, kOne, kA, kOne, kC));
     },
     "unimplemented terminator for Phi creation"},
    {"a parent that branches elsewhere is no predecessor",
     [](WordBuilder &b) {
       // Here kC does end in a branch, but to kA, so the phi in kB claims an edge that does not
       // exist. The other parent, kA, is a true predecessor of kB.
       conditional(begin(b), kA, kC);
       branch(label(b, kA), kB);
       branch(label(b, kC), kA);
       end(phi(label(b, kB), kPhi, kOne, kA, kOne, kC));
     },
     "OpPhi parent block <id> 23 does not branch to block <id> 22"},
    {"a parent has instructions",
     [](WordBuilder &b) {
       // Only the phi mentions kC: no label opens it and no branch goes there, so nothing was ever
       // put into it. The message differs from the one for a branch to a label that is never
       // opened.
       end(phi(label(branch(begin(b), kA), kA), kPhi, kOne, kEntry, kOne, kC));
     },
     "OpPhi parent block <id> 23 has no instructions"},
    {"phi values are defined",
     [](WordBuilder &b) { end(phi(label(branch(begin(b), kA), kA), kPhi, kUndefined, kEntry)); },
     "OpPhi references undefined value!"},
    {"phi values belong to this function",
     [](WordBuilder &b) {
       // The first function is complete and defines kValue, so the id is known when the second
       // function uses it.
       end(begin(b).instruction(Opcode::OpIAdd, kInt, kValue, kOne, kOne));
       begin(b, kOtherFunction, kOtherEntry);
       // The phi sits in a true successor of kOtherEntry and names the right parent, which leaves
       // the origin of the value as the only fault.
       end(phi(label(branch(b, kA), kA), kPhi, kValue, kOtherEntry));
     },
     "result <id> 30 is used outside the function or graph that defines it"},
    {"a branch that is not its block's last instruction passes nothing",
     [](WordBuilder &b) {
       // The entry goes to kA and kB, and the phi in kC names only kB.
       conditional(begin(b), kA, kB);
       // kA holds a branch to kC followed by a return. Since the branch does not end the block, it
       // gets no phi values, and it must be reported rather than left with fewer values than its
       // target takes.
       ret(branch(label(b, kA), kC));
       branch(label(b, kB), kC);
       end(phi(label(b, kC), kPhi, kOne, kB));
     },
     "a branch to block <id> 23 passes no values to its OpPhi instructions"},
};

// Every edge of a branch to a block passes that block's phi values, made once for all of them:
// the default and a case name A, two cases name B, another names C, which has no phis.
TEST(ControlFlow, EdgesOfABranchToOneBlockShareItsPhiValues) {
  WordBuilder b;
  b.header();
  // The first label is the default and the rest are literal and label pairs: the default and 2 go
  // to kA, 1 and 3 to kB, and 4 to kC.
  begin(b).instruction(Opcode::OpSwitch, kOne, kA, 1u, kB, 2u, kA, 3u, kB, 4u, kC);
  // Two phis in one block make two arguments, passed in the order of the phis: the integer first,
  // then the float.
  ret(label(b, kA)
          .instruction(Opcode::OpPhi, kInt, kPhi, kOne, kEntry)
          .instruction(Opcode::OpPhi, kFloat, kOtherPhi, kHalf, kEntry));
  ret(label(b, kB).instruction(Opcode::OpPhi, kBool, kThirdPhi, kTrue, kEntry));
  // kC has no phi, so its successor is printed without a list of values.
  end(label(b, kC));
  // The constant 1 appears twice, as %0 for the selector and as %1 for the phi of block2. The two
  // edges to block2 then reuse %1 and %2, and those to block3 reuse %3; a fresh set per edge would
  // add more constants before the switch.
  EXPECT_EQ(decode(b.words(), /*structurize=*/false).ir,
            R"(spirv.module {vce_triple = vce<1.0, [], []>}
  block0:
    spirv.Func {sym_name = "spirv_fn_10", function_type = fn<(), ()>, function_control = None}
      block1:
        %0: si32 = spirv.Constant {value = 1: si32}
        %1: si32 = spirv.Constant {value = 1: si32}
        %2: f32 = spirv.Constant {value = 0.5: f32}
        %3: i1 = spirv.Constant {value = true}
        spirv.Switch %0 -> block2(%1, %2), block3(%3), block2(%1, %2), block3(%3), block4 {literals = [1: i32, 2: i32, 3: i32, 4: i32]}
      block2(%4: si32, %5: f32):
        spirv.Return
      block3(%6: i1):
        spirv.Return
      block4:
        spirv.Return
)");
}

// The case blocks of a switch come in the reverse order of its cases, so no successor finds its
// edge where the last one was: past what scans of a body's edges may cost, the index finds the
// rest. Case i passes 100 + i.
TEST(ControlFlow, SuccessorsOutOfTheOrderOfTheirEdgesFindThem) {
  // The ranges of ids must not meet: constants take 40 to 51, case labels the even ids 60 to 82,
  // their phis the odd ids 61 to 83, and the merge label 90. More cases would need other starting
  // points, since a thirteenth value would still fit but a sixteenth case would label itself 90.
  constexpr uint32_t kCases = 12, kFirstValue = 40, kFirstCase = 60, kMerge = 90;
  WordBuilder b;
  b.header();
  types(b);
  // Selector and default target come first, so the merge block is the first successor of the
  // switch.
  std::vector<uint32_t> operands{kOne, kMerge};
  for (uint32_t i = 0; i < kCases; ++i) {
    b.instruction(Opcode::OpConstant, kInt, kFirstValue + i, 100 + i);
    // Case i goes to label 60 + 2i, which leaves the odd id after it free for the phi of that
    // block. Case 3, for instance, goes to label 66.
    operands.insert(operands.end(), {i, kFirstCase + 2 * i});
  }
  // types() has already been called, so the function has to be kOtherFunction: with kFunction,
  // begin() would write the types a second time.
  begin(b, kOtherFunction, kOtherEntry).instruction(Opcode::OpSwitch, operands);
  // The test comes before the decrement, so the unsigned counter runs from 11 to 0 without
  // wrapping. Label 82 is thus opened first and label 60 last.
  for (uint32_t i = kCases; i-- > 0;)
    ret(phi(label(b, kFirstCase + 2 * i), kFirstCase + 2 * i + 1, kFirstValue + i, kOtherEntry));
  end(label(b, kMerge));
  // The blocks print in the order in which the switch names them, not in which their labels open:
  // block2 is the default and block3 is case 0. Case i therefore has to show as block3 + i with
  // constant 100 + i, so the last case is block14(%12) with 111. A successor matched to the wrong
  // edge would change one of these pairs.
  EXPECT_EQ(decode(b.words(), /*structurize=*/false).ir,
            R"(spirv.module {vce_triple = vce<1.0, [], []>}
  block0:
    spirv.Func {sym_name = "spirv_fn_11", function_type = fn<(), ()>, function_control = None}
      block1:
        %0: si32 = spirv.Constant {value = 1: si32}
        %1: si32 = spirv.Constant {value = 100: si32}
        %2: si32 = spirv.Constant {value = 101: si32}
        %3: si32 = spirv.Constant {value = 102: si32}
        %4: si32 = spirv.Constant {value = 103: si32}
        %5: si32 = spirv.Constant {value = 104: si32}
        %6: si32 = spirv.Constant {value = 105: si32}
        %7: si32 = spirv.Constant {value = 106: si32}
        %8: si32 = spirv.Constant {value = 107: si32}
        %9: si32 = spirv.Constant {value = 108: si32}
        %10: si32 = spirv.Constant {value = 109: si32}
        %11: si32 = spirv.Constant {value = 110: si32}
        %12: si32 = spirv.Constant {value = 111: si32}
        spirv.Switch %0 -> block2, block3(%1), block4(%2), block5(%3), block6(%4), block7(%5), block8(%6), block9(%7), block10(%8), block11(%9), block12(%10), block13(%11), block14(%12) {literals = [0: i32, 1: i32, 2: i32, 3: i32, 4: i32, 5: i32, 6: i32, 7: i32, 8: i32, 9: i32, 10: i32, 11: i32]}
      block2:
        spirv.Return
      block3(%13: si32):
        spirv.Return
      block4(%14: si32):
        spirv.Return
      block5(%15: si32):
        spirv.Return
      block6(%16: si32):
        spirv.Return
      block7(%17: si32):
        spirv.Return
      block8(%18: si32):
        spirv.Return
      block9(%19: si32):
        spirv.Return
      block10(%20: si32):
        spirv.Return
      block11(%21: si32):
        spirv.Return
      block12(%22: si32):
        spirv.Return
      block13(%23: si32):
        spirv.Return
      block14(%24: si32):
        spirv.Return
)");
}

// A block of more parents than a scan looks through, whose second phi names them in the reverse
// order: parent i passes 100 + i, then 200 + i.
TEST(ControlFlow, LaterPhisOfAWideBlockNameItsParentsInAnyOrder) {
  // Parents are labels 60 to 68 and the merge is 90. Each parent uses two constants, so the values
  // take ids 40 to 57 and stay below the labels.
  constexpr uint32_t kParents = 9, kFirstValue = 40, kFirstParent = 60, kMerge = 90;
  WordBuilder b;
  b.header();
  types(b);
  // The first parent is the default target of the switch, and both phis start with their result
  // type and id.
  std::vector<uint32_t> cases{kOne, kFirstParent}, first{kInt, kPhi}, second{kInt, kOtherPhi};
  for (uint32_t i = 0; i < kParents; ++i) {
    // Even ids hold the values of the first phi and odd ids those of the second. For i = 3, id 46
    // holds 103 and id 47 holds 203.
    b.instruction(Opcode::OpConstant, kInt, kFirstValue + 2 * i, 100 + i)
        .instruction(Opcode::OpConstant, kInt, kFirstValue + 2 * i + 1, 200 + i);
    // Parent 0 is reached as the default, and naming it in a case as well would give it a second
    // edge.
    if (i != 0) cases.insert(cases.end(), {i, kFirstParent + i});
    first.insert(first.end(), {kFirstValue + 2 * i, kFirstParent + i});
    // r counts down from 8 as i goes up, so the second phi begins with value id 57, which holds
    // 208, for parent 68.
    uint32_t r = kParents - 1 - i;
    second.insert(second.end(), {kFirstValue + 2 * r + 1, kFirstParent + r});
  }
  begin(b, kOtherFunction, kOtherEntry).instruction(Opcode::OpSwitch, cases);
  for (uint32_t i = 0; i < kParents; ++i) branch(label(b, kFirstParent + i), kMerge);
  end(label(b, kMerge).instruction(Opcode::OpPhi, first).instruction(Opcode::OpPhi, second));
  // Both values in a branch have to belong to the same parent: block2 passes 100 and 200. If the
  // second phi were matched by position instead of by parent, block2 would pass 208. The constants
  // appear in the block whose branch uses them, so the entry block has only the selector.
  EXPECT_EQ(decode(b.words(), /*structurize=*/false).ir,
            R"(spirv.module {vce_triple = vce<1.0, [], []>}
  block0:
    spirv.Func {sym_name = "spirv_fn_11", function_type = fn<(), ()>, function_control = None}
      block1:
        %0: si32 = spirv.Constant {value = 1: si32}
        spirv.Switch %0 -> block2, block3, block4, block5, block6, block7, block8, block9, block10 {literals = [1: i32, 2: i32, 3: i32, 4: i32, 5: i32, 6: i32, 7: i32, 8: i32]}
      block2:
        %1: si32 = spirv.Constant {value = 100: si32}
        %2: si32 = spirv.Constant {value = 200: si32}
        spirv.Branch -> block11(%1, %2)
      block3:
        %3: si32 = spirv.Constant {value = 101: si32}
        %4: si32 = spirv.Constant {value = 201: si32}
        spirv.Branch -> block11(%3, %4)
      block4:
        %5: si32 = spirv.Constant {value = 102: si32}
        %6: si32 = spirv.Constant {value = 202: si32}
        spirv.Branch -> block11(%5, %6)
      block5:
        %7: si32 = spirv.Constant {value = 103: si32}
        %8: si32 = spirv.Constant {value = 203: si32}
        spirv.Branch -> block11(%7, %8)
      block6:
        %9: si32 = spirv.Constant {value = 104: si32}
        %10: si32 = spirv.Constant {value = 204: si32}
        spirv.Branch -> block11(%9, %10)
      block7:
        %11: si32 = spirv.Constant {value = 105: si32}
        %12: si32 = spirv.Constant {value = 205: si32}
        spirv.Branch -> block11(%11, %12)
      block8:
        %13: si32 = spirv.Constant {value = 106: si32}
        %14: si32 = spirv.Constant {value = 206: si32}
        spirv.Branch -> block11(%13, %14)
      block9:
        %15: si32 = spirv.Constant {value = 107: si32}
        %16: si32 = spirv.Constant {value = 207: si32}
        spirv.Branch -> block11(%15, %16)
      block10:
        %17: si32 = spirv.Constant {value = 108: si32}
        %18: si32 = spirv.Constant {value = 208: si32}
        spirv.Branch -> block11(%17, %18)
      block11(%19: si32, %20: si32):
        spirv.Return
)");
}

// The same with structurizing on, which splits selection headers as their blocks close: the
// phis of their successors are wired from the block that then holds the branch.
TEST(ControlFlow, Refusals) {
  // Both modes have to give the same message, so structurizing must not change which fault is
  // found or how its blocks are named.
  for (bool structurize : {false, true})
    for (const Refusal &r : kRefusals) {
      SCOPED_TRACE(r.what);
      SCOPED_TRACE(structurize ? "structurized" : "plain");
      // A new builder for each run keeps the words of one module out of the next.
      WordBuilder builder;
      builder.header();
      r.body(builder);
      Decoded decoded = decode(builder.words(), structurize);
      EXPECT_EQ(decoded.ir, "");
      // Comparing the whole vector also rejects a follow-up report after the first one.
      EXPECT_EQ(decoded.diagnostics, std::vector<std::string>{r.message});
    }
}

}  // namespace
}  // namespace vesk::test
