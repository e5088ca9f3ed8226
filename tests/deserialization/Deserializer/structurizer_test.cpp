/*
 * Checks how decoding rebuilds nested spirv.Selection and spirv.Loop regions from SPIR-V merge
 * instructions and branches, and which control flow it refuses. The input comes either from
 * assembled files named by the two tables, or from generators that append words to the module
 * opened by begin() and close the function themselves. Most tests hand the words to decode() and
 * look at the two things it gives back: the printed IR, compared as exact text or searched for
 * operation names, and the list of diagnostics. Several refused inputs are decoded again with
 * structurization off, which ties the refusal to that step. The last test calls spirv::deserialize
 * directly, because it measures time and wants no printing.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/Decode.h"
#include "support/WordBuilder.h"
#include "test_files.h"
#include "vesk/IR/Diagnostics.h"
#include "vesk/IR/VeskContext.h"
#include "vesk/SPIRVDialect/SPIRVEnums.h"
#include "vesk/SPIRVDialect/SPIRVOps.h"
#include "vesk/spirv/Deserialization.h"

namespace vesk::test {
namespace {

using spirv::FunctionControl;
using spirv::Opcode;
using spirv::SelectionControl;

// The functions of a printed module: what follows its first two lines.
std::string functionsOf(const std::string &module) {
  // Finds the second newline. Text without a newline is handled too: the inner find gives npos,
  // npos + 1 wraps to 0, and the outer find then searches from the start and gives npos again.
  size_t start = module.find('\n', module.find('\n') + 1);
  // When the second newline is the last character, start + 1 equals the length, which substr
  // accepts and answers with an empty string. A module without functions and the empty text of a
  // refused one therefore both come out as "".
  return start == std::string::npos ? std::string() : module.substr(start + 1);
}

// Builds the input's name from a table entry, so "if_phi" reads "structurizer_if_phi". The two
// table tests stop on an empty result before decoding it.
std::vector<uint32_t> shapeWords(const std::string &shape) {
  return readAssembled("structurizer_" + shape);
}

// One input and the exact text its functions must print as. The name selects the input and labels
// failures; it need not be a function's name, as "two_functions" holds "first" and "second". Value
// and block numbers run on through the whole module, so the second function there starts at block6
// and %3, and a change to one function's expected text can renumber those after it.
struct Shape {
  const char *name;
  const char *functions;
};

// Each input is tests/deserialization/structurizer_NAME.spvasm, whose first lines say what it
// shows. A function's parameters are a condition %0, a value %1 and a pointer %2.
const Shape kShapes[] = {
    {"merge_value_leaves_loop",
     R"(    spirv.Func {sym_name = "merge_value_leaves_loop", function_type = fn<(i1, si32, ptr<si32, Function>), ()>, function_control = None}
      block1(%0: i1, %1: si32, %2: ptr<si32, Function>):
        spirv.Branch -> block2
      block2:
        %3: si32 = spirv.Loop {loop_control = None}
          block3:
            spirv.Branch -> block4
          block4:
            spirv.Branch -> block5
          block5:
            %4: si32 = spirv.Selection {selection_control = None}
              block6:
                spirv.BranchConditional %0 -> block7, block8(%1)
              block7:
                %5: si32 = spirv.SNegate %1
                spirv.Branch -> block8(%5)
              block8(%6: si32):
                spirv.Merge %6
            %7: si32 = spirv.Constant {value = 1: si32}
            %8: si32 = spirv.IAdd %4, %7
            spirv.Branch -> block9
          block9:
            spirv.BranchConditional %0 -> block4, block10
          block10:
            spirv.Merge %8
        spirv.Store %2, %3
        spirv.Return
)"},
    {"break_from_selection",
     R"(    spirv.Func {sym_name = "break_from_selection", function_type = fn<(i1, si32, ptr<si32, Function>), ()>, function_control = None}
      block1(%0: i1, %1: si32, %2: ptr<si32, Function>):
        spirv.Branch -> block2
      block2:
        spirv.Loop {loop_control = None}
          block3:
            spirv.Branch -> block4
          block4:
            spirv.Branch -> block5
          block5:
            %3: i32 = spirv.Selection {selection_control = None}
              block6:
                %4: i32 = spirv.Constant {value = 1: i32}
                %5: i32 = spirv.Constant {value = 0: i32}
                spirv.BranchConditional %0 -> block7(%4), block7(%5)
              block7(%6: i32):
                spirv.Merge %6
            spirv.Switch %3 -> block8, block9 {literals = [1: i32]}
          block8:
            spirv.Branch -> block4
          block9:
            spirv.Merge
        spirv.Return
)"},
    {"continue_from_switch",
     R"(    spirv.Func {sym_name = "continue_from_switch", function_type = fn<(i1, si32, ptr<si32, Function>), ()>, function_control = None}
      block1(%0: i1, %1: si32, %2: ptr<si32, Function>):
        spirv.Branch -> block2
      block2:
        spirv.Loop {loop_control = None}
          block3:
            spirv.Branch -> block4
          block4:
            spirv.BranchConditional %0 -> block5, block11
          block5:
            %3: si32, %4: i32 = spirv.Selection {selection_control = None}
              block6:
                spirv.Switch %1 -> block7 {literals = []}
              block7:
                %5: si32 = spirv.Constant {value = 1: si32}
                %6: si32 = spirv.IAdd %1, %5
                %7: i32 = spirv.Constant {value = 1: i32}
                %8: i32 = spirv.Constant {value = 0: i32}
                spirv.BranchConditional %0 -> block8(%7), block8(%8)
              block8(%9: i32):
                spirv.Merge %6, %9
            spirv.Switch %4 -> block9, block10 {literals = [1: i32]}
          block9:
            spirv.Store %2, %3
            spirv.Branch -> block10
          block10:
            spirv.Branch -> block4
          block11:
            spirv.Merge
        spirv.Return
)"},
    {"loop_exit",
     R"(    spirv.Func {sym_name = "loop_exit", function_type = fn<(i1, si32, ptr<si32, Function>), ()>, function_control = None}
      block1(%0: i1, %1: si32, %2: ptr<si32, Function>):
        spirv.Branch -> block2
      block2:
        %3: si32 = spirv.Selection {selection_control = None}
          block3:
            spirv.Switch %1 -> block4 {literals = []}
          block4:
            spirv.Branch -> block5(%1)
          block5(%4: si32):
            %5: si32, %6: i32, %7: si32 = spirv.Loop {loop_control = None}
              block6:
                spirv.Branch -> block7(%4)
              block7(%8: si32):
                %9: i32 = spirv.Constant {value = 0: i32}
                %10: si32 = spirv.Undef
                spirv.BranchConditional %0 -> block8, block10(%9, %10)
              block8:
                %11: si32 = spirv.Constant {value = 1: si32}
                %12: si32 = spirv.IAdd %8, %11
                %13: i32 = spirv.Constant {value = 1: i32}
                spirv.BranchConditional %0 -> block10(%13, %12), block9
              block9:
                spirv.Branch -> block7(%12)
              block10(%14: i32, %15: si32):
                spirv.Merge %8, %14, %15
            spirv.Switch %6 -> block11, block12(%7) {literals = [1: i32]}
          block11:
            spirv.Store %2, %5
            spirv.Branch -> block12(%1)
          block12(%16: si32):
            spirv.Merge %16
        spirv.Store %2, %3
        spirv.Return
)"},
    {"break_to_phi",
     R"(    spirv.Func {sym_name = "break_to_phi", function_type = fn<(i1, si32, ptr<si32, Function>), ()>, function_control = None}
      block1(%0: i1, %1: si32, %2: ptr<si32, Function>):
        spirv.Branch -> block2
      block2:
        %3: si32 = spirv.Selection {selection_control = None}
          block3:
            spirv.Switch %1 -> block4 {literals = []}
          block4:
            %4: si32, %5: i32, %6: si32 = spirv.Selection {selection_control = None}
              block5:
                spirv.BranchConditional %0 -> block6, block7
              block6:
                %7: si32 = spirv.Undef
                %8: i32 = spirv.Constant {value = 1: i32}
                spirv.Branch -> block8(%7, %8, %1)
              block7:
                %9: si32 = spirv.Constant {value = 1: si32}
                %10: si32 = spirv.IAdd %1, %9
                %11: i32 = spirv.Constant {value = 0: i32}
                %12: si32 = spirv.Undef
                spirv.Branch -> block8(%10, %11, %12)
              block8(%13: si32, %14: i32, %15: si32):
                spirv.Merge %13, %14, %15
            spirv.Switch %5 -> block9, block10(%6) {literals = [1: i32]}
          block9:
            spirv.Store %2, %4
            spirv.Branch -> block10(%4)
          block10(%16: si32):
            spirv.Merge %16
        spirv.Store %2, %3
        spirv.Return
)"},
    {"continue_and_break",
     R"(    spirv.Func {sym_name = "continue_and_break", function_type = fn<(i1, si32, ptr<si32, Function>), ()>, function_control = None}
      block1(%0: i1, %1: si32, %2: ptr<si32, Function>):
        spirv.Branch -> block2
      block2:
        spirv.Loop {loop_control = None}
          block3:
            spirv.Branch -> block4
          block4:
            spirv.Branch -> block5
          block5:
            %3: i32 = spirv.Selection {selection_control = None}
              block6:
                %4: i32 = spirv.Constant {value = 0: i32}
                spirv.BranchConditional %0 -> block7, block11(%4)
              block7:
                %5: i32 = spirv.Selection {selection_control = None}
                  block8:
                    %6: i32 = spirv.Constant {value = 1: i32}
                    %7: i32 = spirv.Constant {value = 2: i32}
                    spirv.BranchConditional %0 -> block9(%6), block9(%7)
                  block9(%8: i32):
                    spirv.Merge %8
                %9: i32 = spirv.Constant {value = 1: i32}
                %10: i32 = spirv.Constant {value = 2: i32}
                spirv.Switch %5 -> block10, block11(%9), block11(%10) {literals = [1: i32, 2: i32]}
              block10:
                %11: i32 = spirv.Constant {value = 0: i32}
                spirv.Branch -> block11(%11)
              block11(%12: i32):
                spirv.Merge %12
            spirv.Switch %3 -> block12, block13, block14 {literals = [1: i32, 2: i32]}
          block12:
            spirv.Store %2, %1
            spirv.Branch -> block13
          block13:
            spirv.Branch -> block4
          block14:
            spirv.Merge
        spirv.Return
)"},
    {"if_phi",
     R"(    spirv.Func {sym_name = "if_phi", function_type = fn<(i1, si32, ptr<si32, Function>), ()>, function_control = None}
      block1(%0: i1, %1: si32, %2: ptr<si32, Function>):
        %3: si32 = spirv.SNegate %1
        spirv.Branch -> block2
      block2:
        %4: si32 = spirv.Selection {selection_control = None}
          block3:
            spirv.BranchConditional %0 -> block4, block5(%1)
          block4:
            %5: si32 = spirv.Constant {value = 1: si32}
            %6: si32 = spirv.IAdd %3, %5
            spirv.Branch -> block5(%6)
          block5(%7: si32):
            spirv.Merge %7
        spirv.Store %2, %4
        spirv.Return
)"},
    {"header_unsplit",
     R"(    spirv.Func {sym_name = "header_unsplit", function_type = fn<(i1, si32, ptr<si32, Function>), ()>, function_control = None}
      block1(%0: i1, %1: si32, %2: ptr<si32, Function>):
        spirv.Store %2, %1
        spirv.Branch -> block2
      block2:
        spirv.Selection {selection_control = None}
          block3:
            spirv.BranchConditional %0 -> block4, block5
          block4:
            %3: si32 = spirv.Constant {value = 1: si32}
            spirv.Store %2, %3
            spirv.Branch -> block6
          block5:
            spirv.Branch -> block6
          block6:
            spirv.Merge
        spirv.Return
)"},
    {"header_phi",
     R"(    spirv.Func {sym_name = "header_phi", function_type = fn<(i1, si32, ptr<si32, Function>), ()>, function_control = None}
      block1(%0: i1, %1: si32, %2: ptr<si32, Function>):
        spirv.Branch -> block2(%1)
      block2(%3: si32):
        spirv.Branch -> block3
      block3:
        spirv.Selection {selection_control = None}
          block4:
            spirv.BranchConditional %0 -> block5, block6
          block5:
            spirv.Store %2, %3
            spirv.Branch -> block6
          block6:
            spirv.Merge
        spirv.Return
)"},
    {"sequence",
     R"(    spirv.Func {sym_name = "sequence", function_type = fn<(i1, si32, ptr<si32, Function>), ()>, function_control = None}
      block1(%0: i1, %1: si32, %2: ptr<si32, Function>):
        spirv.Branch -> block2
      block2:
        spirv.Selection {selection_control = None}
          block3:
            spirv.BranchConditional %0 -> block4, block5
          block4:
            %3: si32 = spirv.Constant {value = 1: si32}
            spirv.Store %2, %3
            spirv.Branch -> block5
          block5:
            spirv.Merge
        spirv.Branch -> block6
      block6:
        spirv.Selection {selection_control = None}
          block7:
            spirv.BranchConditional %0 -> block8, block9
          block8:
            spirv.Store %2, %1
            spirv.Branch -> block9
          block9:
            spirv.Merge
        spirv.Return
)"},
    {"entry_header",
     R"(    spirv.Func {sym_name = "entry_header", function_type = fn<(i1, si32, ptr<si32, Function>), ()>, function_control = None}
      block1(%0: i1, %1: si32, %2: ptr<si32, Function>):
        spirv.Branch -> block2
      block2:
        spirv.Selection {selection_control = None}
          block3:
            spirv.BranchConditional %0 -> block4, block5
          block4:
            spirv.Store %2, %1
            spirv.Branch -> block6
          block5:
            spirv.Return
          block6:
            spirv.Merge
        spirv.Return
)"},
    {"switch",
     R"(    spirv.Func {sym_name = "switch", function_type = fn<(i1, si32, ptr<si32, Function>), ()>, function_control = None}
      block1(%0: i1, %1: si32, %2: ptr<si32, Function>):
        %3: si32 = spirv.Constant {value = 1: si32}
        spirv.Branch -> block2
      block2:
        spirv.Selection {selection_control = None}
          block3:
            spirv.Switch %1 -> block6, block4(%3), block4(%3), block5 {literals = [1: i32, 2: i32, 3: i32]}
          block4(%4: si32):
            spirv.Store %2, %4
            spirv.Branch -> block5
          block5:
            %5: si32 = spirv.Constant {value = 1: si32}
            %6: si32 = spirv.IAdd %1, %5
            spirv.Branch -> block6
          block6:
            spirv.Merge
        spirv.Return
)"},
    {"merge_is_loop_header",
     R"(    spirv.Func {sym_name = "merge_is_loop_header", function_type = fn<(i1, si32, ptr<si32, Function>), ()>, function_control = None}
      block1(%0: i1, %1: si32, %2: ptr<si32, Function>):
        spirv.Branch -> block2
      block2:
        %3: si32 = spirv.Selection {selection_control = None}
          block3:
            spirv.BranchConditional %0 -> block4, block5(%1)
          block4:
            %4: si32 = spirv.Constant {value = 1: si32}
            %5: si32 = spirv.IAdd %1, %4
            spirv.Store %2, %5
            spirv.Branch -> block5(%5)
          block5(%6: si32):
            spirv.Merge %6
        spirv.Branch -> block6(%3)
      block6(%7: si32):
        spirv.Loop {loop_control = None}
          block7:
            spirv.Branch -> block8(%7)
          block8(%8: si32):
            spirv.BranchConditional %0 -> block9, block10
          block9:
            %9: si32 = spirv.Constant {value = 1: si32}
            %10: si32 = spirv.IAdd %8, %9
            spirv.Store %2, %10
            spirv.Branch -> block8(%10)
          block10:
            spirv.Merge
        spirv.Return
)"},
    {"merge_phi_from_outside",
     R"(    spirv.Func {sym_name = "merge_phi_from_outside", function_type = fn<(i1, si32, ptr<si32, Function>), ()>, function_control = None}
      block1(%0: i1, %1: si32, %2: ptr<si32, Function>):
        spirv.BranchConditional %0 -> block2, block7(%1)
      block2:
        %3: si32 = spirv.Constant {value = 1: si32}
        spirv.Branch -> block3
      block3:
        %4: si32 = spirv.Selection {selection_control = None}
          block4:
            spirv.BranchConditional %0 -> block5, block6(%3)
          block5:
            %5: si32 = spirv.Constant {value = 1: si32}
            %6: si32 = spirv.IAdd %1, %5
            spirv.Branch -> block6(%6)
          block6(%7: si32):
            spirv.Merge %7
        spirv.Branch -> block7(%4)
      block7(%8: si32):
        spirv.Store %2, %8
        spirv.Return
)"},
    {"merge_is_own_header",
     R"(    spirv.Func {sym_name = "merge_is_own_header", function_type = fn<(i1, si32, ptr<si32, Function>), ()>, function_control = None}
      block1(%0: i1, %1: si32, %2: ptr<si32, Function>):
        spirv.Branch -> block7
      block2:
        spirv.Selection {selection_control = None}
          block3:
            spirv.BranchConditional %0 -> block4, block5
          block4:
            spirv.Store %2, %1
            spirv.Branch -> block6
          block5:
            spirv.Return
          block6:
            spirv.Merge
        spirv.Branch -> block7
      block7:
        spirv.Branch -> block2
)"},
    {"while_loop",
     R"(    spirv.Func {sym_name = "while_loop", function_type = fn<(i1, si32, ptr<si32, Function>), ()>, function_control = None}
      block1(%0: i1, %1: si32, %2: ptr<si32, Function>):
        spirv.Branch -> block2(%1)
      block2(%3: si32):
        %4: si32 = spirv.Loop {loop_control = Unroll}
          block3:
            spirv.Branch -> block4(%3)
          block4(%5: si32):
            spirv.BranchConditional %0 -> block5, block7
          block5:
            spirv.Store %2, %5
            spirv.Branch -> block6
          block6:
            %6: si32 = spirv.Constant {value = 1: si32}
            %7: si32 = spirv.IAdd %5, %6
            spirv.Branch -> block4(%7)
          block7:
            spirv.Merge %5
        spirv.Store %2, %4
        spirv.Return
)"},
    {"nested_loops",
     R"(    spirv.Func {sym_name = "nested_loops", function_type = fn<(i1, si32, ptr<si32, Function>), ()>, function_control = None}
      block1(%0: i1, %1: si32, %2: ptr<si32, Function>):
        spirv.Branch -> block2(%1)
      block2(%3: si32):
        spirv.Loop {loop_control = None}
          block3:
            spirv.Branch -> block4(%3)
          block4(%4: si32):
            spirv.BranchConditional %0 -> block5(%4), block12
          block5(%5: si32):
            %6: si32 = spirv.Loop {loop_control = DontUnroll}
              block6:
                spirv.Branch -> block7(%5)
              block7(%7: si32):
                spirv.BranchConditional %0 -> block8, block10
              block8:
                spirv.Store %2, %7
                spirv.Branch -> block9
              block9:
                %8: si32 = spirv.Constant {value = 1: si32}
                %9: si32 = spirv.IAdd %7, %8
                spirv.Branch -> block7(%9)
              block10:
                spirv.Merge %7
            spirv.Branch -> block11(%6)
          block11(%10: si32):
            %11: si32 = spirv.Constant {value = 1: si32}
            %12: si32 = spirv.IAdd %10, %11
            spirv.Branch -> block4(%12)
          block12:
            spirv.Merge
        spirv.Return
)"},
    {"use_two_regions_down",
     R"(    spirv.Func {sym_name = "use_two_regions_down", function_type = fn<(i1, si32, ptr<si32, Function>), ()>, function_control = None}
      block1(%0: i1, %1: si32, %2: ptr<si32, Function>):
        spirv.Branch -> block2
      block2:
        spirv.Loop {loop_control = None}
          block3:
            spirv.Branch -> block4
          block4:
            %3: si32 = spirv.Constant {value = 1: si32}
            %4: si32 = spirv.IAdd %1, %3
            spirv.Branch -> block5
          block5:
            spirv.Selection {selection_control = None}
              block6:
                spirv.BranchConditional %0 -> block7, block11
              block7:
                spirv.Selection {selection_control = None}
                  block8:
                    spirv.BranchConditional %0 -> block9, block10
                  block9:
                    spirv.Store %2, %4
                    spirv.Branch -> block10
                  block10:
                    spirv.Merge
                spirv.Branch -> block11
              block11:
                spirv.Merge
            spirv.Branch -> block12
          block12:
            spirv.BranchConditional %0 -> block4, block13
          block13:
            spirv.Merge
        spirv.Return
)"},
    {"continue_selection",
     R"(    spirv.Func {sym_name = "continue_selection", function_type = fn<(i1, si32, ptr<si32, Function>), ()>, function_control = None}
      block1(%0: i1, %1: si32, %2: ptr<si32, Function>):
        spirv.Branch -> block2
      block2:
        spirv.Loop {loop_control = None}
          block3:
            spirv.Branch -> block4
          block4:
            spirv.BranchConditional %0 -> block5, block13
          block5:
            %3: si32 = spirv.Selection {selection_control = None}
              block6:
                spirv.BranchConditional %0 -> block7, block8(%1)
              block7:
                %4: si32 = spirv.Constant {value = 1: si32}
                spirv.Branch -> block8(%4)
              block8(%5: si32):
                spirv.Merge %5
            spirv.Store %2, %3
            spirv.Branch -> block9
          block9:
            spirv.Selection {selection_control = None}
              block10:
                spirv.BranchConditional %0 -> block11, block12
              block11:
                spirv.Store %2, %1
                spirv.Branch -> block12
              block12:
                spirv.Merge
            spirv.Branch -> block4
          block13:
            spirv.Merge
        spirv.Return
)"},
    {"dead_continue",
     R"(    spirv.Func {sym_name = "dead_continue", function_type = fn<(i1, si32, ptr<si32, Function>), ()>, function_control = None}
      block1(%0: i1, %1: si32, %2: ptr<si32, Function>):
        spirv.Branch -> block2
      block2:
        spirv.Loop {loop_control = None}
          block3:
            spirv.Branch -> block4
          block4:
            spirv.Branch -> block5
          block5:
            spirv.Store %2, %1
            spirv.Return
          block6:
            spirv.Branch -> block4
          block7:
            spirv.Merge
        spirv.Return
)"},
    {"entry_loop",
     R"(    spirv.Func {sym_name = "entry_loop", function_type = fn<(i1, si32, ptr<si32, Function>), ()>, function_control = None}
      block1(%0: i1, %1: si32, %2: ptr<si32, Function>):
        spirv.Branch -> block2
      block2:
        %3: si32 = spirv.Loop {loop_control = None}
          block3:
            spirv.Branch -> block4
          block4:
            %4: si32 = spirv.Constant {value = 1: si32}
            %5: si32 = spirv.IAdd %1, %4
            spirv.BranchConditional %0 -> block5, block6
          block5:
            spirv.Store %2, %5
            spirv.Branch -> block6
          block6:
            spirv.Merge %5
        spirv.Store %2, %3
        spirv.Return
)"},
    {"id_decoration",
     R"(    spirv.GlobalVariable {type = ptr<si32, Private>, sym_name = "spirv_var_3"}
    spirv.Func {sym_name = "id_decoration", function_type = fn<(i1, si32, ptr<si32, Function>), ()>, function_control = None}
      block1(%0: i1, %1: si32, %2: ptr<si32, Function>):
        spirv.Branch -> block2
      block2:
        spirv.Selection {selection_control = None}
          block3:
            spirv.BranchConditional %0 -> block4, block5
          block4:
            %3: si32 = spirv.Constant {value = 1: si32}
            %4: si32 = spirv.IAdd %1, %3 {alignment_id = @"spirv_var_3"}
            spirv.Store %2, %4
            spirv.Branch -> block5
          block5:
            spirv.Merge
        spirv.Return
)"},
    {"two_functions",
     R"(    spirv.Func {sym_name = "first", function_type = fn<(i1, si32, ptr<si32, Function>), ()>, function_control = None}
      block1(%0: i1, %1: si32, %2: ptr<si32, Function>):
        spirv.Branch -> block2
      block2:
        spirv.Selection {selection_control = None}
          block3:
            spirv.BranchConditional %0 -> block4, block5
          block4:
            spirv.Store %2, %1
            spirv.Branch -> block5
          block5:
            spirv.Merge
        spirv.Return
    spirv.Func {sym_name = "second", function_type = fn<(i1, si32, ptr<si32, Function>), ()>, function_control = None}
      block6(%3: i1, %4: si32, %5: ptr<si32, Function>):
        spirv.Branch -> block7
      block7:
        spirv.Loop {loop_control = None}
          block8:
            spirv.Branch -> block9
          block9:
            spirv.BranchConditional %3 -> block9, block10
          block10:
            spirv.Merge
        spirv.Store %5, %4
        spirv.Return
)"},
    {"dead_code",
     R"(    spirv.Func {sym_name = "dead_use", function_type = fn<(i1, si32, ptr<si32, Function>), ()>, function_control = None}
      block1(%0: i1, %1: si32, %2: ptr<si32, Function>):
        spirv.Branch -> block2
      block2:
        spirv.Selection {selection_control = None}
          block3:
            spirv.BranchConditional %0 -> block4, block5
          block4:
            %3: si32 = spirv.SNegate %1
            spirv.Branch -> block5
          block5:
            spirv.Merge
        spirv.Branch -> block6
      block6:
        spirv.Return
      block7:
        %4: si32 = spirv.Undef
        spirv.Store %2, %4
        spirv.Branch -> block6
    spirv.Func {sym_name = "dead_entry", function_type = fn<(i1, si32, ptr<si32, Function>), ()>, function_control = None}
      block8(%5: i1, %6: si32, %7: ptr<si32, Function>):
        spirv.Branch -> block9
      block9:
        spirv.Selection {selection_control = None}
          block10:
            spirv.BranchConditional %5 -> block11, block13
          block11:
            spirv.Branch -> block12(%6)
          block12(%8: si32):
            spirv.Store %7, %8
            spirv.Branch -> block13
          block13:
            spirv.Merge
        spirv.Return
      block14:
        spirv.Unreachable
    spirv.Func {sym_name = "dead_value", function_type = fn<(i1, si32, ptr<si32, Function>), ()>, function_control = None}
      block15(%9: i1, %10: si32, %11: ptr<si32, Function>):
        spirv.Branch -> block16
      block16:
        %12: si32 = spirv.Selection {selection_control = None}
          block17:
            spirv.BranchConditional %9 -> block18, block24(%10)
          block18:
            spirv.Selection {selection_control = None}
              block19:
                spirv.BranchConditional %9 -> block20, block21
              block20:
                spirv.Return
              block21:
                spirv.Return
              block22:
                spirv.Merge
            spirv.Branch -> block23
          block23:
            %13: si32 = spirv.Undef
            spirv.Branch -> block24(%13)
          block24(%14: si32):
            spirv.Merge %14
        spirv.Store %11, %12
        spirv.Return
      block25:
        %15: si32 = spirv.SNegate %10
        spirv.Unreachable
)"},
};

// Walks the table in one test, with the shape's name traced so that a failed expectation says
// which entry it belongs to. The comparison is of whole text: block order, numbering, attributes
// and the place where a constant appears are all part of what is checked, so a change to the
// printer shows up here as much as a change to the structurizer.
TEST(Structurizer, Shapes) {
  for (const Shape &shape : kShapes) {
    SCOPED_TRACE(shape.name);
    std::vector<uint32_t> words = shapeWords(shape.name);
    // An ASSERT leaves the whole test, so an empty input also keeps the shapes after it from
    // running. The EXPECT checks below only record a failure and go on to the next shape.
    ASSERT_FALSE(words.empty());
    Decoded decoded = decode(words);
    // Compared before the text so that, when decoding is refused, the report shows the reason
    // ahead of a long difference against an empty string.
    EXPECT_EQ(decoded.diagnostics, std::vector<std::string>());
    EXPECT_EQ(functionsOf(decoded.ir), shape.functions);
  }
}

// Decodes the same input as the "if_phi" shape with structurization off. The merge block then
// stays an ordinary block of the function, and the phi becomes its argument: block2 receives %1 on
// the edge straight from the entry block and %6 from the then block. With structurization on, the
// same two values meet in a block inside the selection, and spirv.Merge hands the result out as
// %4.
TEST(Structurizer, DisabledKeepsTheBranches) {
  Decoded decoded = decode(shapeWords("if_phi"), /*structurize=*/false);
  // The merge block prints as block2, ahead of the then block, although it is the second target of
  // the branch. The text fixes this block order along with the operands.
  EXPECT_EQ(
      functionsOf(decoded.ir),
      R"(    spirv.Func {sym_name = "if_phi", function_type = fn<(i1, si32, ptr<si32, Function>), ()>, function_control = None}
      block1(%0: i1, %1: si32, %2: ptr<si32, Function>):
        %3: si32 = spirv.SNegate %1
        spirv.BranchConditional %0 -> block3, block2(%1)
      block2(%4: si32):
        spirv.Store %2, %4
        spirv.Return
      block3:
        %5: si32 = spirv.Constant {value = 1: si32}
        %6: si32 = spirv.IAdd %3, %5
        spirv.Branch -> block2(%6)
)");
}

// An input and the single diagnostic it must give. stream_test.cpp has another type with this
// name; the unnamed namespaces keep the two apart if both tests are linked into one program.
struct Refusal {
  const char *name;
  const char *message;
};

// The names select inputs in the same way as those of kShapes. Two different shapes share the
// message about uses outside the construct, and "loop_merge_phi" is the one entry whose message
// lacks the common prefix, so the messages are spelled out whole instead of being put together
// from a prefix.
const Refusal kRefusals[] = {
    {"branch_into_construct",
     "failed control flow structurization: block has uses outside of the enclosing "
     "selection/loop construct"},
    {"back_to_selection_header",
     "failed control flow structurization: a branch inside a selection construct targets its "
     "header"},
    {"loop_merge_outside_selection",
     "failed control flow structurization: block has uses outside of the enclosing "
     "selection/loop construct"},
    {"loop_merge_phi", "OpPhi in loop merge block unimplemented"},
    {"branch_not_last",
     "failed control flow structurization: a branch is not the last instruction of its block"},
};

// Checks three things for each input: nothing is printed, exactly one message is given, and the
// same words decode once structurization is off. The last shows that the module is readable as
// such and that only the rebuilding of its control flow is refused.
TEST(Structurizer, Refusals) {
  for (const Refusal &refusal : kRefusals) {
    SCOPED_TRACE(refusal.name);
    std::vector<uint32_t> words = shapeWords(refusal.name);
    ASSERT_FALSE(words.empty());
    Decoded decoded = decode(words);
    // A refusal must leave no partly built module behind in the result, whose text is then empty.
    EXPECT_EQ(decoded.ir, "");
    // Comparing the whole list also catches a second diagnostic that follows from the first, which
    // a search for the message would let through.
    EXPECT_EQ(decoded.diagnostics, std::vector<std::string>{refusal.message});
    // Without structurization each of them decodes.
    EXPECT_TRUE(decode(words, /*structurize=*/false).decoded());
  }
}

// Ids of the generated functions.
constexpr uint32_t kVoid = 1;
// The ids up to kOne are declared by begin(), so a generator must not define them again.
constexpr uint32_t kBool = 2;
constexpr uint32_t kFnVoid = 3;
// The condition of the conditional branches in the generated functions. Although it is constant,
// decoding keeps both targets: the text expected for the nested loops still prints
// spirv.BranchConditional with two blocks, so the arms count as real edges.
constexpr uint32_t kTrue = 4;
// No name is given to this id, so the function prints as "spirv_fn_5" in the text expected for the
// nested loops. Another id here would need another name there.
constexpr uint32_t kFunction = 5;
// The label of the block that begin() leaves open. A phi needs it as a parent when the entry block
// branches straight to the phi's block, as in breakToPhisOfManyTypes.
constexpr uint32_t kEntry = 6;
// Declared only when begin() is given a signedness. A generator that uses kInt or kOne without
// passing one would refer to ids that nothing defines.
constexpr uint32_t kInt = 7;
constexpr uint32_t kOne = 8;
// The first id free for a generator's own use. Some count upward from it for labels only, others
// for labels, types and values together, so the ranges within one generator must be kept from
// overlapping.
constexpr uint32_t kFirstLabel = 10;

// The module up to the function's entry block: void, bool, the function type and true, and with
// `intSignedness` a 32-bit integer type of it (kInt) and its constant 1 (kOne); then what
// `declare` adds.
WordBuilder begin(uint32_t idBound = 0x7FFFFFFF, std::optional<uint32_t> intSignedness = {},
                  const std::function<void(WordBuilder &)> &declare = {}) {
  // The builder is returned with the entry block open. The caller must add that block's
  // instructions and its terminator, then any further blocks, and at the end OpFunctionEnd, before
  // it takes the words.
  WordBuilder b;
  // The first argument is the minor version, here 3. The standard wants the bound above every id
  // in use, so the generators that pass one give their highest id plus one. The bound fills one
  // header word whatever its value and does not change the length of the module.
  b.header(3, idBound)
      .instruction(Opcode::OpCapability, spirv::Capability::Shader)
      .instruction(Opcode::OpCapability, spirv::Capability::Linkage)
      .instruction(Opcode::OpMemoryModel, spirv::AddressingModel::Logical,
                   spirv::MemoryModel::GLSL450)
      .instruction(Opcode::OpTypeVoid, kVoid)
      .instruction(Opcode::OpTypeBool, kBool)
      .instruction(Opcode::OpTypeFunction, kFnVoid, kVoid)
      .instruction(Opcode::OpConstantTrue, kBool, kTrue);
  // This tests whether a signedness was given, not whether it is nonzero: 0 declares the integer
  // type and its constant just as 1 does. With 1 the type prints as si32.
  if (intSignedness)
    b.instruction(Opcode::OpTypeInt, kInt, 32, *intSignedness)
        .instruction(Opcode::OpConstant, kInt, kOne, 1);
  // Runs after the integer type, so that added declarations can refer to kInt, and before
  // OpFunction, because SPIR-V wants types declared ahead of the functions. An empty std::function
  // tests false and is skipped.
  if (declare) declare(b);
  // Adding an instruction to this common part makes each generated module longer, and with it the
  // word counts and limits quoted in the two budget messages further down.
  b.instruction(Opcode::OpFunction, kVoid, kFunction, FunctionControl::None, kFnVoid)
      .instruction(Opcode::OpLabel, kEntry);
  return b;
}

// `depth` ifs, each in the then-block of the one before. The headers come in stream order, or
// innermost first (every construct is then rewritten on its own, each holding the last).
std::vector<uint32_t> nestedIfs(uint32_t depth, bool innermostFirst = false) {
  // Headers take the even ids from 10 and merge blocks the odd ones from 11. For a depth of 2 the
  // headers are 10 and 12, the merge blocks 11 and 13, and header(2), which is 14, serves as the
  // label of the innermost body. The depth must be at least 1, because depth - 1 is computed
  // unsigned below.
  auto header = [](uint32_t i) { return kFirstLabel + 2 * i; };
  auto merge = [](uint32_t i) { return kFirstLabel + 2 * i + 1; };
  WordBuilder b = begin();
  // The entry block always jumps to the outermost header, whichever order the headers are written
  // in. The order in the stream changes, the control flow graph does not.
  b.instruction(Opcode::OpBranch, header(0));
  for (uint32_t k = 0; k < depth; ++k) {
    // k is the position in the stream and i the nesting level. For a depth of 3 written innermost
    // first, i runs 2, 1, 0. The ids depend on i alone, so the true arm of level i leads to level
    // i + 1 in both orders.
    uint32_t i = innermostFirst ? depth - 1 - k : k;
    b.instruction(Opcode::OpLabel, header(i))
        .instruction(Opcode::OpSelectionMerge, merge(i), SelectionControl::None)
        .instruction(Opcode::OpBranchConditional, kTrue, header(i + 1), merge(i));
  }
  // For the last level, header(i + 1) above named this block, which is an ordinary body without a
  // merge instruction. It ends the innermost construct by jumping to that construct's merge block.
  b.instruction(Opcode::OpLabel, header(depth)).instruction(Opcode::OpBranch, merge(depth - 1));
  // A merge block lies inside the construct around it and so leads on to the next merge block
  // outward. The loop stops before level 0, whose merge block has nothing around it and returns
  // instead.
  for (uint32_t i = depth - 1; i > 0; --i)
    b.instruction(Opcode::OpLabel, merge(i)).instruction(Opcode::OpBranch, merge(i - 1));
  b.instruction(Opcode::OpLabel, merge(0))
      .instruction(Opcode::OpReturn)
      .instruction(Opcode::OpFunctionEnd);
  return b.take();
}

// Counts plain substrings, stepping one character past each match. A longer name that starts with
// the text counts as well: "spirv.Merge" also finds "spirv.Merge %", and the tests use that
// difference to tell operations with operands from those without.
size_t count(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The SPIR-V standard's limit for nested structured control flow is 1023, so a depth of 1024 is
// the first that must give this message.
const char kTooDeep[] =
    "failed control flow structurization: selection and loop constructs nest deeper than 1023";

// Tests both sides of the limit in both stream orders, since the order decides which construct is
// met first. A check that only counted while walking inward from the outermost header could miss
// the depth of constructs rewritten from the inside out.
TEST(Structurizer, NestingUpToTheStandardsLimit) {
  for (bool innermostFirst : {false, true}) {
    SCOPED_TRACE(innermostFirst ? "innermost first" : "outermost first");
    Decoded deepest = decode(nestedIfs(1023, innermostFirst));
    EXPECT_EQ(deepest.diagnostics, std::vector<std::string>());
    // One operation for each if shows that no level was merged with another or dropped at the
    // greatest depth allowed.
    EXPECT_EQ(count(deepest.ir, "spirv.Selection"), 1023u);
    EXPECT_EQ(decode(nestedIfs(1024, innermostFirst)).diagnostics,
              std::vector<std::string>{kTooDeep});
  }
  // Refused long before the work grows with the square of the depth.
  Decoded hostile = decode(nestedIfs(20'000));
  // The limit is passed about twentyfold, yet there must be a single message, not one for each
  // level that is too deep.
  EXPECT_EQ(hostile.diagnostics, std::vector<std::string>{kTooDeep});
  // The limit belongs to structurization only. As plain branches the same 20,000 levels are a flat
  // list of blocks.
  EXPECT_TRUE(decode(nestedIfs(20'000), /*structurize=*/false).decoded());
}

// Covers a merge block that is named but never written, so that there is no block content for the
// construct to hand control to.
TEST(Structurizer, EmptyMergeBlockIsRefused) {
  constexpr uint32_t kThen = kFirstLabel;
  constexpr uint32_t kMerge = kFirstLabel + 1;
  WordBuilder b = begin();
  // The entry block is itself the header here. kMerge appears as the merge block and as the false
  // target, but no OpLabel for it follows, and the function ends after the then block.
  b.instruction(Opcode::OpSelectionMerge, kMerge, SelectionControl::None)
      .instruction(Opcode::OpBranchConditional, kTrue, kThen, kMerge)
      .instruction(Opcode::OpLabel, kThen)
      .instruction(Opcode::OpReturn)
      .instruction(Opcode::OpFunctionEnd);
  // The builder's words are read without taking them, as this module is decoded only once and
  // nothing is added afterwards.
  EXPECT_EQ(decode(b.words()).diagnostics,
            std::vector<std::string>{"failed control flow structurization: the merge block of a "
                                     "selection/loop construct holds no instruction"});
}

// A loop around an if whose else arm breaks out of the loop. The then arm makes `values` values,
// used after the if, and reaches the if's merge block along `edges` switch cases more: every
// edge out of the if passes each of those values (or an undefined one) and the selector.
std::vector<uint32_t> breakPastValues(uint32_t values, uint32_t edges) {
  // Labels take 10 to 16 and the values start at 100, well clear of them. kBreak is the else arm
  // and leads straight to kLoopMerge, past kJoin. That makes it an exit from the if that the if's
  // own merge block does not see.
  constexpr uint32_t kHead = 10, kBody = 11, kBreak = 12, kThen = 13, kJoin = 14, kContinue = 15,
                     kLoopMerge = 16, kFirstValue = 100;
  // The values made in the then arm come first, followed by one result for each use. With 3 values
  // they are 100 to 102 and 103 to 105, and the bound is 106.
  WordBuilder b = begin(kFirstValue + 2 * values, /*intSignedness=*/0);
  b.instruction(Opcode::OpBranch, kHead)
      .instruction(Opcode::OpLabel, kHead)
      .instruction(Opcode::OpLoopMerge, kLoopMerge, kContinue, spirv::LoopControl::None)
      .instruction(Opcode::OpBranch, kBody)
      .instruction(Opcode::OpLabel, kBody)
      .instruction(Opcode::OpSelectionMerge, kJoin, SelectionControl::None)
      .instruction(Opcode::OpBranchConditional, kTrue, kThen, kBreak)
      .instruction(Opcode::OpLabel, kBreak)
      .instruction(Opcode::OpBranch, kLoopMerge)
      .instruction(Opcode::OpLabel, kThen);
  for (uint32_t i = 0; i < values; ++i)
    b.instruction(Opcode::OpIAdd, kInt, kFirstValue + i, kOne, kOne);
  // The list holds pairs of a literal and a label, so 2 edges give {0, 14, 1, 14}. The default
  // target is kJoin too, which is why the switch contributes edges + 1 ways into the merge block.
  std::vector<uint32_t> cases;
  for (uint32_t i = 0; i < edges; ++i) cases.insert(cases.end(), {i, kJoin});
  // No merge instruction precedes this switch, so it opens no construct of its own and its edges
  // count as edges of the if around it.
  b.instruction(Opcode::OpSwitch, kOne, kJoin, cases).instruction(Opcode::OpLabel, kJoin);
  // kJoin is reached only from the then arm, so the values are defined on every path to these
  // uses. They still have to leave the selection as its results, because the uses end up outside
  // the region that defines them.
  for (uint32_t i = 0; i < values; ++i)
    b.instruction(Opcode::OpIAdd, kInt, kFirstValue + values + i, kFirstValue + i, kOne);
  // The continue block always jumps back, so the break is the only way out of the loop. kLoopMerge
  // would otherwise have no predecessor.
  b.instruction(Opcode::OpBranch, kContinue)
      .instruction(Opcode::OpLabel, kContinue)
      .instruction(Opcode::OpBranch, kHead)
      .instruction(Opcode::OpLabel, kLoopMerge)
      .instruction(Opcode::OpReturn)
      .instruction(Opcode::OpFunctionEnd);
  return b.take();
}

// Four loops nested, the innermost defining %v, which the merge block of each uses; then a loop
// whose selection continues to a block with a phi of %v, along an edge that leaves the selection.
std::vector<uint32_t> valueUsedAtEveryLevel() {
  // Level i owns three ids: 10 + 3i for its header, 11 + 3i for its continue block and 12 + 3i for
  // its merge block. Four levels use 10 to 21, and the constants below continue from kBody at 22
  // to kMerge at 28. Changing kLevels moves these by itself, but results sit at 101 upward and the
  // phi at 110, which leaves room for nine levels.
  constexpr uint32_t kLevels = 4, kValue = 100;
  auto head = [](uint32_t i) { return kFirstLabel + 3 * i; };
  auto continueTarget = [](uint32_t i) { return kFirstLabel + 3 * i + 1; };
  auto merge = [](uint32_t i) { return kFirstLabel + 3 * i + 2; };
  constexpr uint32_t kBody = kFirstLabel + 3 * kLevels, kHead = kBody + 1, kSelection = kBody + 2,
                     kThen = kBody + 3, kJoin = kBody + 4, kContinue = kBody + 5,
                     kMerge = kBody + 6;
  WordBuilder b = begin(kDefaultIdBound, /*intSignedness=*/1);
  b.instruction(Opcode::OpBranch, head(0));
  // Writes only the header block of a loop: its label, its merge instruction and the jump into the
  // body. The blocks it names must be written by the caller.
  auto loop = [&](uint32_t header, uint32_t mergeBlock, uint32_t continueBlock, uint32_t body) {
    b.instruction(Opcode::OpLabel, header)
        .instruction(Opcode::OpLoopMerge, mergeBlock, continueBlock, spirv::LoopControl::None)
        .instruction(Opcode::OpBranch, body);
  };
  // The header of each level jumps to the next header inward, and that of level 3 to kBody, so the
  // loops nest without any block between them.
  for (uint32_t i = 0; i < kLevels; ++i)
    loop(head(i), merge(i), continueTarget(i), i + 1 < kLevels ? head(i + 1) : kBody);
  // The only definition of the value, four loops deep. Its two operands are the same constant, yet
  // the expected text shows two spirv.Constant operations, one made for each use.
  b.instruction(Opcode::OpLabel, kBody)
      .instruction(Opcode::OpIAdd, kInt, kValue, kOne, kOne)
      .instruction(Opcode::OpBranch, continueTarget(kLevels - 1));
  // The unsigned countdown tests before it decrements and so visits 3, 2, 1, 0 and stops without
  // wrapping. At level 3, continue block 20 goes back to 19 or out to 21, which uses the value and
  // jumps to 17, the continue block of level 2. At level 0 the merge block leaves the nest and
  // enters the separate loop.
  for (uint32_t i = kLevels; i-- > 0;)
    b.instruction(Opcode::OpLabel, continueTarget(i))
        .instruction(Opcode::OpBranchConditional, kTrue, head(i), merge(i))
        .instruction(Opcode::OpLabel, merge(i))
        .instruction(Opcode::OpIAdd, kInt, kValue + 1 + i, kValue, kOne)
        .instruction(Opcode::OpBranch, i > 0 ? continueTarget(i - 1) : kHead);
  // This loop follows the nest instead of lying in it, so the value reaching it must already be
  // the result of the outermost loop.
  loop(kHead, kMerge, kContinue, kSelection);
  // The then arm jumps to kContinue past kJoin, the selection's merge block, and so leaves the
  // selection early. kContinue has both as predecessors, and its phi takes the nested value from
  // kThen and the constant from kJoin. The early exit therefore has to carry a value as well as a
  // destination.
  b.instruction(Opcode::OpLabel, kSelection)
      .instruction(Opcode::OpSelectionMerge, kJoin, SelectionControl::None)
      .instruction(Opcode::OpBranchConditional, kTrue, kThen, kJoin)
      .instruction(Opcode::OpLabel, kThen)
      .instruction(Opcode::OpBranch, kContinue)
      .instruction(Opcode::OpLabel, kJoin)
      .instruction(Opcode::OpBranch, kContinue)
      .instruction(Opcode::OpLabel, kContinue)
      .instruction(Opcode::OpPhi, kInt, kValue + 10, kValue, kThen, kOne, kJoin)
      .instruction(Opcode::OpBranchConditional, kTrue, kHead, kMerge)
      .instruction(Opcode::OpLabel, kMerge)
      .instruction(Opcode::OpReturn)
      .instruction(Opcode::OpFunctionEnd);
  return b.take();
}

// Every level passes %v on, and each use takes the result of the outermost level that it lies
// outside of: in the merge blocks %3, %2, %1 and %0, and %0 on the edge that leaves the selection.
TEST(Structurizer, ValueLeavingNestedLoopsReachesEachUseFromItsLevel) {
  Decoded decoded = decode(valueUsedAtEveryLevel());
  EXPECT_EQ(decoded.diagnostics, std::vector<std::string>());
  // In the last loop the selection gives two results. %20 is the selector: 1 says that the then
  // arm left for the continue block, 0 that the normal merge block was reached. %21 is the value
  // for the phi, passed as %0 along the early exit and as an undefined value on the other edge,
  // where nothing reads it. The switch after the selection goes to block32 with %21 on 1, and
  // otherwise to block31, which supplies the constant.
  EXPECT_EQ(
      functionsOf(decoded.ir),
      R"(    spirv.Func {sym_name = "spirv_fn_5", function_type = fn<(), ()>, function_control = None}
      block1:
        spirv.Branch -> block2
      block2:
        %0: si32 = spirv.Loop {loop_control = None}
          block3:
            spirv.Branch -> block4
          block4:
            spirv.Branch -> block5
          block5:
            %1: si32 = spirv.Loop {loop_control = None}
              block6:
                spirv.Branch -> block7
              block7:
                spirv.Branch -> block8
              block8:
                %2: si32 = spirv.Loop {loop_control = None}
                  block9:
                    spirv.Branch -> block10
                  block10:
                    spirv.Branch -> block11
                  block11:
                    %3: si32 = spirv.Loop {loop_control = None}
                      block12:
                        spirv.Branch -> block13
                      block13:
                        spirv.Branch -> block14
                      block14:
                        %4: si32 = spirv.Constant {value = 1: si32}
                        %5: si32 = spirv.Constant {value = 1: si32}
                        %6: si32 = spirv.IAdd %4, %5
                        spirv.Branch -> block15
                      block15:
                        %7: i1 = spirv.Constant {value = true}
                        spirv.BranchConditional %7 -> block13, block16
                      block16:
                        spirv.Merge %6
                    %8: si32 = spirv.Constant {value = 1: si32}
                    %9: si32 = spirv.IAdd %3, %8
                    spirv.Branch -> block17
                  block17:
                    %10: i1 = spirv.Constant {value = true}
                    spirv.BranchConditional %10 -> block10, block18
                  block18:
                    spirv.Merge %3
                %11: si32 = spirv.Constant {value = 1: si32}
                %12: si32 = spirv.IAdd %2, %11
                spirv.Branch -> block19
              block19:
                %13: i1 = spirv.Constant {value = true}
                spirv.BranchConditional %13 -> block7, block20
              block20:
                spirv.Merge %2
            %14: si32 = spirv.Constant {value = 1: si32}
            %15: si32 = spirv.IAdd %1, %14
            spirv.Branch -> block21
          block21:
            %16: i1 = spirv.Constant {value = true}
            spirv.BranchConditional %16 -> block4, block22
          block22:
            spirv.Merge %1
        %17: si32 = spirv.Constant {value = 1: si32}
        %18: si32 = spirv.IAdd %0, %17
        spirv.Branch -> block23
      block23:
        spirv.Loop {loop_control = None}
          block24:
            spirv.Branch -> block25
          block25:
            spirv.Branch -> block26
          block26:
            %19: i1 = spirv.Constant {value = true}
            spirv.Branch -> block27
          block27:
            %20: i32, %21: si32 = spirv.Selection {selection_control = None}
              block28:
                %22: i32 = spirv.Constant {value = 0: i32}
                %23: si32 = spirv.Undef
                spirv.BranchConditional %19 -> block29, block30(%22, %23)
              block29:
                %24: i32 = spirv.Constant {value = 1: i32}
                spirv.Branch -> block30(%24, %0)
              block30(%25: i32, %26: si32):
                spirv.Merge %25, %26
            spirv.Switch %20 -> block31, block32(%21) {literals = [1: i32]}
          block31:
            %27: si32 = spirv.Constant {value = 1: si32}
            spirv.Branch -> block32(%27)
          block32(%28: si32):
            %29: i1 = spirv.Constant {value = true}
            spirv.BranchConditional %29 -> block25, block33
          block33:
            spirv.Merge
        spirv.Return
)");
}

// A loop whose body block defines `values` values, all used in its merge block, with `between`
// blocks in a chain from the body block to the continue block: the uses come long after the
// block that defines them.
std::vector<uint32_t> valuesUsedFarFromTheirBlock(uint32_t values, uint32_t between) {
  constexpr uint32_t kHead = 10, kBody = 11, kContinue = 12, kMerge = 13, kFirstBetween = 14;
  // The ids of the chain depend on its length, so the values start after it. With 3 values and
  // 1,000 blocks the chain takes 14 to 1013, the values 1014 to 1016 and their uses 1017 to 1019,
  // which makes the bound 1020.
  const uint32_t firstValue = kFirstBetween + between;
  WordBuilder b = begin(firstValue + 2 * values, /*intSignedness=*/1);
  b.instruction(Opcode::OpBranch, kHead)
      .instruction(Opcode::OpLabel, kHead)
      .instruction(Opcode::OpLoopMerge, kMerge, kContinue, spirv::LoopControl::None)
      .instruction(Opcode::OpBranch, kBody)
      .instruction(Opcode::OpLabel, kBody);
  for (uint32_t i = 0; i < values; ++i)
    b.instruction(Opcode::OpIAdd, kInt, firstValue + i, kOne, kOne);
  // Without a chain the body must jump straight to the continue block, as the label kFirstBetween
  // is then never written.
  b.instruction(Opcode::OpBranch, between != 0 ? kFirstBetween : kContinue);
  // Each block only jumps to the one after it, and the last to kContinue. The chain adds blocks
  // between definition and use without adding an edge that could change which values must leave
  // the loop.
  for (uint32_t i = 0; i < between; ++i)
    b.instruction(Opcode::OpLabel, kFirstBetween + i)
        .instruction(Opcode::OpBranch, i + 1 < between ? kFirstBetween + i + 1 : kContinue);
  // The merge block is entered only from here, after the body has run, so the values are defined
  // whenever the uses below are reached.
  b.instruction(Opcode::OpLabel, kContinue)
      .instruction(Opcode::OpBranchConditional, kTrue, kHead, kMerge)
      .instruction(Opcode::OpLabel, kMerge);
  for (uint32_t i = 0; i < values; ++i)
    b.instruction(Opcode::OpIAdd, kInt, firstValue + values + i, firstValue + i, kOne);
  b.instruction(Opcode::OpReturn).instruction(Opcode::OpFunctionEnd);
  return b.take();
}

// However far back the defining block was opened, each value leaves the loop: spirv.Merge
// passes them all.
TEST(Structurizer, ValuesLeaveWhateverBlocksLieBetweenDefinitionAndUse) {
  struct Case {
    uint32_t values, between;
  };
  // One value without a chain is the smallest case. The other four pair few or many values with a
  // short or a long distance, so that a failure tells whether the number of values or the distance
  // matters.
  for (Case c : {Case{1, 0}, Case{3, 1}, Case{3, 1000}, Case{20, 0}, Case{20, 1000}}) {
    SCOPED_TRACE(std::to_string(c.values) + " values, " + std::to_string(c.between) + " blocks");
    Decoded decoded = decode(valuesUsedFarFromTheirBlock(c.values, c.between));
    EXPECT_EQ(decoded.diagnostics, std::vector<std::string>());
    // The trailing percent sign skips a spirv.Merge without operands. If no value leaves the loop,
    // nothing is found and the assertion below ends the test, before substr is called with npos,
    // which would throw.
    size_t merge = decoded.ir.find("spirv.Merge %");
    ASSERT_NE(merge, std::string::npos);
    // Takes the text from the operation's name to the end of its line, so that the operands of
    // later operations are not counted with it.
    std::string line = decoded.ir.substr(merge, decoded.ir.find('\n', merge) - merge);
    // Each operand prints with one percent sign, so counting them counts the values passed.
    EXPECT_EQ(count(line, "%"), c.values);
    // The function has a single construct. One merge in the whole text shows that the line just
    // counted belongs to the loop.
    EXPECT_EQ(count(decoded.ir, "spirv.Merge"), 1u);
  }
}

// Rewriting the break multiplies the edges by the values, a product that the input states only as
// two separate lists. The small case checks the form of the result and the large one that decoding
// stops at its budget instead of building that product.
TEST(Structurizer, BreaksPassABoundedNumberOfValues) {
  Decoded few = decode(breakPastValues(3, 2));
  EXPECT_EQ(few.diagnostics, std::vector<std::string>());
  // Four edges out of the if (the break and three to its merge block), each passing the three
  // values, or undefined ones, and the selector.
  EXPECT_EQ(count(few.ir, "spirv.Undef"), 1u);
  // One switch is the input's own, over the cases that lead to the merge block. The other is added
  // after the selection and tests the selector, to choose between going on and breaking out of the
  // loop.
  EXPECT_EQ(count(few.ir, "spirv.Switch %"), 2u);
  // 1,502 edges of 1,501 values each: past the budget, which the input is far from.
  std::vector<uint32_t> hostile = breakPastValues(1500, 1500);
  // The product is 1,502 times 1,501, or 2,254,502, about twice the limit. The limits in this
  // message and in the one for the nested loops both equal 1,048,576 plus twice the module's word
  // count: here 2 times 18,077 gives 36,154, and the sum is 1,084,730. A change to the generator
  // or to begin() that alters the length changes both numbers in the text.
  EXPECT_EQ(decode(hostile).diagnostics,
            std::vector<std::string>{"OpSelectionMerge would make decoding derive more than "
                                     "1084730 operations and values from a module of 18077 words"});
  // As plain branches the switch passes no values along its edges, so the same words stay within
  // the budget.
  EXPECT_TRUE(decode(hostile, /*structurize=*/false).decoded());
}

// `depth` loops nested, the innermost holding a switch with a case to the merge and the continue
// block of every loop: each level passes the exits of those around it on, one edge and one
// selector constant for each.
std::vector<uint32_t> exitsOutOfEveryLoop(uint32_t depth) {
  // The ids lie in blocks of `depth`: for a depth of 8 the headers are 10 to 17, the merge blocks
  // 18 to 25 and the continue blocks 26 to 33, followed by 34 for the block with the switch and 35
  // for its merge block.
  const uint32_t header = kFirstLabel, merge = header + depth, next = merge + depth,
                 inner = next + depth, switchMerge = inner + 1;
  WordBuilder b = begin(switchMerge + 1, /*intSignedness=*/1);
  b.instruction(Opcode::OpBranch, header);
  // Nests the loops header to header; the innermost header leads to the block with the switch.
  for (uint32_t k = 0; k < depth; ++k)
    b.instruction(Opcode::OpLabel, header + k)
        .instruction(Opcode::OpLoopMerge, merge + k, next + k, spirv::LoopControl::None)
        .instruction(Opcode::OpBranch, k + 1 < depth ? header + k + 1 : inner);
  std::vector<uint32_t> cases;
  // Level k takes the literals 2k for its merge block and 2k + 1 for its continue block, so no
  // literal repeats. A depth of 8 gives 16 cases, to literal 15.
  for (uint32_t k = 0; k < depth; ++k)
    cases.insert(cases.end(), {2 * k, merge + k, 2 * k + 1, next + k});
  // The default target is the switch's own merge block, which goes on to the innermost continue
  // block. The case for that continue block reaches it too, but directly from inside the
  // selection.
  b.instruction(Opcode::OpLabel, inner)
      .instruction(Opcode::OpSelectionMerge, switchMerge, SelectionControl::None)
      .instruction(Opcode::OpSwitch, kOne, switchMerge, cases)
      .instruction(Opcode::OpLabel, switchMerge)
      .instruction(Opcode::OpBranch, next + depth - 1);
  // Written from the innermost level outward. A continue block jumps back to its header, and a
  // merge block continues in the loop around it by jumping to that loop's continue block. The
  // outermost merge block has no loop around it and returns.
  for (uint32_t k = depth; k-- > 0;) {
    b.instruction(Opcode::OpLabel, next + k).instruction(Opcode::OpBranch, header + k);
    b.instruction(Opcode::OpLabel, merge + k);
    if (k > 0)
      b.instruction(Opcode::OpBranch, next + k - 1);
    else
      b.instruction(Opcode::OpReturn);
  }
  b.instruction(Opcode::OpFunctionEnd);
  return b.take();
}

// The selector constant of each edge is charged with the values the edge passes: a thousand
// levels (80 KB) decoded in 175 MB before, over twice what the budget promises.
TEST(Structurizer, EachEdgeOutOfAConstructIsChargedItsSelector) {
  // The small depth shows that the shape itself is accepted, so the refusal that follows is about
  // size alone.
  EXPECT_EQ(decode(exitsOutOfEveryLoop(8)).diagnostics, std::vector<std::string>());
  std::vector<uint32_t> hostile = exitsOutOfEveryLoop(1000);
  // A loop with k loops around it passes on 2k exits, so over 1,000 levels the edges add up to 2
  // times (0 + 1 + ... + 999), or 999,000. Without the selectors that sum would still lie under
  // the limit of 1,088,678. The limit follows from the length as in the test for breaks: 1,048,576
  // plus 2 times 20,051.
  EXPECT_EQ(decode(hostile).diagnostics,
            std::vector<std::string>{"OpLoopMerge would make decoding derive more than "
                                     "1088678 operations and values from a module of 20051 words"});
  EXPECT_TRUE(decode(hostile, /*structurize=*/false).decoded());
}

// A value used in a block other than its own, then its id defined again inside a selection and
// used after it, as a module may do that breaks the SPIR-V standard's rule of one definition: in
// the same function, or in a later one.
std::vector<uint32_t> idDefinedAgainInASelection(bool inLaterFunction) {
  // Labels and results share one run of ids here, from 10 to 17. kSecond and kSecondEntry are used
  // only when the second definition goes into a later function, but the bound covers them in both
  // cases.
  constexpr uint32_t kValue = kFirstLabel, kUse = kFirstLabel + 1, kNext = kFirstLabel + 2,
                     kThen = kFirstLabel + 3, kMerge = kFirstLabel + 4, kAfter = kFirstLabel + 5,
                     kSecond = kFirstLabel + 6, kSecondEntry = kFirstLabel + 7;
  WordBuilder b = begin(kSecondEntry + 1, /*intSignedness=*/1);
  // The first use is put into a block of its own, so that the value is already known to be used
  // outside the block that defines it when the id is defined again.
  b.instruction(Opcode::OpIAdd, kInt, kValue, kOne, kOne)
      .instruction(Opcode::OpBranch, kNext)
      .instruction(Opcode::OpLabel, kNext)
      .instruction(Opcode::OpIAdd, kInt, kUse, kValue, kOne);
  // Whichever way this goes, a block is left open for the instructions below: kNext in the same
  // function, or the entry block of the second one. That block becomes the header of the
  // selection.
  if (inLaterFunction)
    b.instruction(Opcode::OpReturn)
        .instruction(Opcode::OpFunctionEnd)
        .instruction(Opcode::OpFunction, kVoid, kSecond, FunctionControl::None, kFnVoid)
        .instruction(Opcode::OpLabel, kSecondEntry);
  // The then arm gives kValue a second definition, and the merge block reads the id again. From
  // the reader's view in stream order, the latest definition is then the one inside the selection.
  b.instruction(Opcode::OpSelectionMerge, kMerge, SelectionControl::None)
      .instruction(Opcode::OpBranchConditional, kTrue, kThen, kMerge)
      .instruction(Opcode::OpLabel, kThen)
      .instruction(Opcode::OpIAdd, kInt, kValue, kOne, kOne)
      .instruction(Opcode::OpBranch, kMerge)
      .instruction(Opcode::OpLabel, kMerge)
      .instruction(Opcode::OpIAdd, kInt, kAfter, kValue, kOne)
      .instruction(Opcode::OpReturn)
      .instruction(Opcode::OpFunctionEnd);
  return b.take();
}

// The use after the selection takes the value that the id names by then, which so leaves the
// selection as its result rather than being used outside the region that holds it.
TEST(Structurizer, AnIdDefinedAgainLeavesItsConstruct) {
  // The later function matters because what was noted about an id's uses in one function must not
  // decide how the next one is treated.
  for (bool inLaterFunction : {false, true}) {
    SCOPED_TRACE(inLaterFunction ? "in a later function" : "in the same function");
    Decoded decoded = decode(idDefinedAgainInASelection(inLaterFunction));
    EXPECT_EQ(decoded.diagnostics, std::vector<std::string>());
    // The equals sign before the name appears only if the operation has a result. Together with
    // the merge that has an operand, this shows the value passing out through the selection.
    EXPECT_EQ(count(decoded.ir, "= spirv.Selection"), 1u);
    EXPECT_EQ(count(decoded.ir, "spirv.Merge %"), 1u);
  }
}

// `count` selections that all merge into one block, each entered from the entry block's switch
// and branching to the merge block on both arms.
std::vector<uint32_t> siblingsSharingAMerge(uint32_t count) {
  // The parameter hides the function count() inside this generator.
  constexpr uint32_t kMerge = kFirstLabel, kFirstHeader = kFirstLabel + 1;
  WordBuilder b = begin(kFirstHeader + count, /*intSignedness=*/1);
  std::vector<uint32_t> cases;
  // Each header gets its own case, so no selection is nested in another and they have only the
  // merge block in common. The default target goes straight to that block.
  for (uint32_t i = 0; i < count; ++i) cases.insert(cases.end(), {i, kFirstHeader + i});
  b.instruction(Opcode::OpSwitch, kOne, kMerge, cases);
  // Both targets are the merge block, so the selections hold no blocks of their own. Any cost that
  // grows faster than their number must come from the shared merge block.
  for (uint32_t i = 0; i < count; ++i)
    b.instruction(Opcode::OpLabel, kFirstHeader + i)
        .instruction(Opcode::OpSelectionMerge, kMerge, SelectionControl::None)
        .instruction(Opcode::OpBranchConditional, kTrue, kMerge, kMerge);
  b.instruction(Opcode::OpLabel, kMerge)
      .instruction(Opcode::OpReturn)
      .instruction(Opcode::OpFunctionEnd);
  return b.take();
}

// An if whose merge block has phis of `types` distinct types, around a switch that breaks to it
// from one case and reaches its own merge block from `cases` more: every edge out of the switch
// passes an undefined value of each type.
std::vector<uint32_t> breakToPhisOfManyTypes(uint32_t types, uint32_t cases) {
  // The switch sits in the then arm of the outer if. kSwitchMerge is its own merge block, while
  // kMerge belongs to the outer if and is the target of the break.
  constexpr uint32_t kSwitch = kFirstLabel, kBreak = kFirstLabel + 1,
                     kSwitchMerge = kFirstLabel + 2, kMerge = kFirstLabel + 3,
                     kFirstCase = kFirstLabel + 4;
  // Three runs of ids follow the case labels: types, undefined values and phis. With 30 cases and
  // 20,000 types they start at 44, 20,044 and 40,044, and the bound is 60,044.
  const uint32_t firstType = kFirstCase + cases, firstUndef = firstType + types,
                 firstPhi = firstUndef + types;
  // Pointers to pointers: each type is another.
  WordBuilder b = begin(firstPhi + types, /*intSignedness=*/1, [&](WordBuilder &declarations) {
    // The first type points to kInt and each later one to the type before it, so a type only
    // refers to ids already declared. Two phis of one type could share an undefined value;
    // distinct types rule that out.
    for (uint32_t t = 0; t < types; ++t)
      declarations.instruction(Opcode::OpTypePointer, firstType + t, spirv::StorageClass::Function,
                               t == 0 ? kInt : firstType + t - 1);
  });
  // These stand in the entry block, from which every other block is reached, so the phis may use
  // them for any parent.
  for (uint32_t t = 0; t < types; ++t)
    b.instruction(Opcode::OpUndef, firstType + t, firstUndef + t);
  // Literal 0 is the break and the cases count from 1. Two cases give {0, 11, 1, 14, 2, 15}.
  std::vector<uint32_t> targets{0, kBreak};
  for (uint32_t c = 0; c < cases; ++c) targets.insert(targets.end(), {c + 1, kFirstCase + c});
  // The entry block is the header of the outer if. kBreak either leaves the switch for kMerge or
  // falls back to kSwitchMerge, so one block has both an early exit and a normal one.
  b.instruction(Opcode::OpSelectionMerge, kMerge, SelectionControl::None)
      .instruction(Opcode::OpBranchConditional, kTrue, kSwitch, kMerge)
      .instruction(Opcode::OpLabel, kSwitch)
      .instruction(Opcode::OpSelectionMerge, kSwitchMerge, SelectionControl::None)
      .instruction(Opcode::OpSwitch, kOne, kSwitchMerge, targets)
      .instruction(Opcode::OpLabel, kBreak)
      .instruction(Opcode::OpBranchConditional, kTrue, kMerge, kSwitchMerge);
  // Both arms go to the same block, so a case adds two edges out of the switch for one block of
  // input.
  for (uint32_t c = 0; c < cases; ++c)
    b.instruction(Opcode::OpLabel, kFirstCase + c)
        .instruction(Opcode::OpBranchConditional, kTrue, kSwitchMerge, kSwitchMerge);
  b.instruction(Opcode::OpLabel, kSwitchMerge)
      .instruction(Opcode::OpBranch, kMerge)
      .instruction(Opcode::OpLabel, kMerge);
  // The three parents are exactly the blocks that branch to kMerge: the break, the switch's merge
  // block and the entry block, whose false arm skips the switch.
  for (uint32_t t = 0; t < types; ++t)
    b.instruction(Opcode::OpPhi, firstType + t, firstPhi + t, firstUndef + t, kBreak,
                  firstUndef + t, kSwitchMerge, firstUndef + t, kEntry);
  b.instruction(Opcode::OpReturn).instruction(Opcode::OpFunctionEnd);
  return b.take();
}

// Shapes whose work once grew with the square of a count that the input states in a few words
// each: the constructs that share a merge block, or the types of the undefined values that an
// edge passes. Structurized (not printed: the types nest deep), each takes a fraction of a second,
// under the sanitizers too, where it took several without them.
TEST(Structurizer, SharedMergeBlocksAndManyExitTypesCostTheirSize) {
  struct Case {
    const char *what;
    std::vector<uint32_t> words;
  };
  // The words are built here, before any clock starts, so the generators' own time is not
  // measured.
  const Case cases[] = {
      {"20,000 selections sharing a merge block", siblingsSharingAMerge(20'000)},
      {"a break to 20,000 phis of distinct types, past 30 more edges",
       breakToPhisOfManyTypes(20'000, 30)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    VeskContext context;
    spirv::registerSPIRVDialect(context);
    std::vector<std::string> diagnostics;
    // Gathers the messages by hand, since decode() is not used here. The list is checked at the
    // end to report why a case failed.
    context.setDiagnosticHandler(
        [&](const Diagnostic &diagnostic) { diagnostics.push_back(diagnostic.str()); });
    spirv::DeserializationOptions options;
    // Set explicitly so that the test measures structurization whatever the default of the options
    // is.
    options.structurizeControlFlowEnabled = true;
    // A steady clock cannot be set back or forward, so a change of the system time does not
    // disturb the measurement.
    auto start = std::chrono::steady_clock::now();
    // The returned object is a temporary that dies at the end of this statement, so whatever its
    // destruction costs falls within the measured time too.
    bool decoded = static_cast<bool>(spirv::deserialize(c.words, &context, options));
    // This is elapsed time and includes waiting on a busy machine. The two seconds leave room
    // above the fraction of a second expected.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(decoded);
    EXPECT_EQ(diagnostics, std::vector<std::string>());
  }
}

}  // namespace
}  // namespace vesk::test
