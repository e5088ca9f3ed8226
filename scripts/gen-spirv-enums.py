#!/usr/bin/env python3
"""Writes the SPIR-V enumeration tables of the dialect library from the Khronos grammar files.

Usage: gen-spirv-enums.py GRAMMAR_DIR

Reads spirv.core.grammar.json and every extinst.*.grammar.json in GRAMMAR_DIR and writes, under
platform/spirv/,
  include/vesk/SPIRVDialect/SPIRVEnumDecls.inc  enum classes, kinds, traits and typed lookup
                                                wrappers (public: SPIRVEnums.h includes it)
  generated/SPIRVEnumTables.inc                 one string pool and the sorted value and name
                                                tables (private to SPIRVEnums.cpp)
Both are committed; the build never reads the JSON.
"""

import glob
import json
import os
import re
import sys

# A name is stored as (pool offset << 8 | length) in one 32-bit word.
MAX_NAME_LENGTH = 255
MAX_POOL_SIZE = 1 << 24

# Extensions that modules name although no grammar file mentions them.
EXTRA_EXTENSIONS = [
    "SPV_KHR_non_semantic_info",
    "SPV_AMD_gcn_shader",
    "SPV_AMD_shader_trinary_minmax",
    "SPV_AMD_gpu_shader_half_float",
    "SPV_AMD_gpu_shader_int16",
]

# Grammar operand kinds that the dialect spells with their vendor suffix.
RENAMED_KINDS = {
    "CooperativeMatrixUse": "CooperativeMatrixUseKHR",
    "CooperativeMatrixLayout": "CooperativeMatrixLayoutKHR",
    "CooperativeMatrixOperands": "CooperativeMatrixOperandsKHR",
}

# Enumerations of the dialect that no grammar file defines: (name, is bit enum, enumerants),
# each enumerant (identifier, value, printed name).
DIALECT_ENUMS = [
    ("Version", False, [("V_1_%d" % i, i, "v1.%d" % i) for i in range(7)]),
    ("ImageDepthInfo", False,
     [("NoDepth", 0, "NoDepth"), ("IsDepth", 1, "IsDepth"), ("DepthUnknown", 2, "DepthUnknown")]),
    ("ImageArrayedInfo", False, [("NonArrayed", 0, "NonArrayed"), ("Arrayed", 1, "Arrayed")]),
    ("ImageSamplingInfo", False,
     [("SingleSampled", 0, "SingleSampled"), ("MultiSampled", 1, "MultiSampled")]),
    ("ImageSamplerUseInfo", False,
     [("SamplerUnknown", 0, "SamplerUnknown"), ("NeedSampler", 1, "NeedSampler"),
      ("NoSampler", 2, "NoSampler")]),
    ("QuadSwapDirection", False,
     [("Horizontal", 0, "Horizontal"), ("Vertical", 1, "Vertical"), ("Diagonal", 2, "Diagonal")]),
]

# Enumerations of the TOSA set that the dialect needs whether or not its grammar names their
# values; a value without a name prints as its number.
REQUIRED_TOSA_ENUMS = [
    "TosaExtAccType",
    "TosaExtRoundingModeType",
    "TosaExtNaNPropagationModeType",
    "TosaExtResizeModeType",
]

CXX_KEYWORDS = set("""
alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
char32_t class compl concept const consteval constexpr constinit const_cast continue co_await
co_return co_yield decltype default delete do double dynamic_cast else enum explicit export
extern false float for friend goto if inline int long mutable namespace new noexcept not not_eq
nullptr operator or or_eq private protected public register reinterpret_cast requires return
short signed sizeof static static_assert static_cast struct switch template this thread_local
throw true try typedef typeid typename union unsigned using virtual void volatile wchar_t while
xor xor_eq""".split())


class Enum:
    """One enumeration: identifiers and names by value, plus alias names."""

    def __init__(self, name, is_bit):
        self.name = name
        self.is_bit = is_bit
        self.values = []  # (identifier, value, printed name), in grammar order
        self.aliases = []  # (name, value)

    def add(self, ident, value, printed, aliases=()):
        if any(v == value for _, v, _ in self.values):
            # A second name for a value already named is an alias of the first.
            self.aliases.append((printed, value))
        else:
            self.values.append((ident, value, printed))
        for alias in aliases:
            self.aliases.append((alias, value))


def parse_value(value):
    return int(value, 16) if isinstance(value, str) else int(value)


def identifier(kind, name):
    ident = name
    if not re.match(r"^[A-Za-z_]", ident) or ident in CXX_KEYWORDS:
        ident = kind + ident
    if not re.match(r"^[A-Za-z_]\w*$", ident):
        sys.exit("cannot make an identifier of %s::%s" % (kind, name))
    return ident


def enum_from_kind(kind_json, name):
    enum = Enum(name, kind_json["category"] == "BitEnum")
    for e in kind_json.get("enumerants", []):
        n = e["enumerant"]
        enum.add(identifier(name, n), parse_value(e["value"]), n, e.get("aliases", []))
    return enum


def collect_extensions(node, out):
    if isinstance(node, dict):
        for key, value in node.items():
            if key == "extensions":
                out.update(value)
            else:
                collect_extensions(value, out)
    elif isinstance(node, list):
        for value in node:
            collect_extensions(value, out)


def set_prefix(path):
    base = os.path.basename(path)[len("extinst."):-len(".grammar.json")]
    if base.startswith("tosa."):
        return "TosaExt"
    words = re.split(r"[^A-Za-z0-9]+", base)
    return "".join(w[:1].upper() + w[1:] for w in words if w and not w.isdigit()) + "Ext"


def load_enums(grammar_dir):
    core_path = os.path.join(grammar_dir, "spirv.core.grammar.json")
    with open(core_path) as f:
        core = json.load(f)
    ext_paths = sorted(glob.glob(os.path.join(grammar_dir, "extinst.*.grammar.json")))
    ext_grammars = []
    for path in ext_paths:
        with open(path) as f:
            ext_grammars.append((path, json.load(f)))

    enums = []
    for kind in core["operand_kinds"]:
        if kind["category"] in ("ValueEnum", "BitEnum"):
            name = RENAMED_KINDS.get(kind["kind"], kind["kind"])
            enums.append(enum_from_kind(kind, name))

    opcode = Enum("Opcode", False)
    for inst in core["instructions"]:
        opcode.add(inst["opname"], inst["opcode"], inst["opname"], inst.get("aliases", []))
    enums.append(opcode)

    extension_names = set(EXTRA_EXTENSIONS)
    collect_extensions(core, extension_names)
    for _, grammar in ext_grammars:
        collect_extensions(grammar, extension_names)
    extension = Enum("Extension", False)
    for i, name in enumerate(sorted(extension_names)):
        extension.add(identifier("Extension", name), i, name)
    enums.append(extension)

    for name, is_bit, values in DIALECT_ENUMS:
        enum = Enum(name, is_bit)
        for ident, value, printed in values:
            enum.add(ident, value, printed)
        enums.append(enum)

    for path, grammar in ext_grammars:
        prefix = set_prefix(path)
        for kind in grammar.get("operand_kinds", []):
            if kind["category"] in ("ValueEnum", "BitEnum"):
                enums.append(enum_from_kind(kind, prefix + kind["kind"]))
    known = {e.name for e in enums}
    for name in REQUIRED_TOSA_ENUMS:
        if name not in known:
            enums.append(Enum(name, False))

    names = [e.name for e in enums]
    if len(names) != len(set(names)):
        sys.exit("two enumerations share a name")
    return sorted(enums, key=lambda e: e.name)


class Pool:
    """All names in one character array, without separators; each distinct name is stored once."""

    def __init__(self):
        self.text = []
        self.size = 0
        self.offsets = {}

    def ref(self, name):
        if len(name) > MAX_NAME_LENGTH:
            sys.exit("name longer than %d characters: %s" % (MAX_NAME_LENGTH, name))
        if name not in self.offsets:
            self.offsets[name] = self.size
            self.text.append(name)
            self.size += len(name)
            if self.size > MAX_POOL_SIZE:
                sys.exit("name pool too large")
        return (self.offsets[name] << 8) | len(name)


def write_if_changed(path, text):
    if os.path.exists(path):
        with open(path) as f:
            if f.read() == text:
                return
    with open(path, "w") as f:
        f.write(text)


HEADER = "// Generated by scripts/gen-spirv-enums.py from the SPIR-V grammar files. Do not edit.\n"


def decls(enums):
    out = [HEADER, "// clang-format off\n"]
    out.append("enum class EnumKind : uint32_t {\n")
    for e in enums:
        out.append("  %s,\n" % e.name)
    out.append("};\n")
    out.append("inline constexpr uint32_t kNumEnumKinds = %d;\n\n" % len(enums))
    for e in enums:
        out.append("enum class %s : uint32_t {\n" % e.name)
        for ident, value, _ in sorted(e.values, key=lambda v: v[1]):
            out.append("  %s = %s,\n" % (ident, hex(value) if e.is_bit else value))
        out.append("};\n")
    out.append("\n")
    for e in enums:
        out.append("VESK_SPIRV_%s_ENUM(%s)\n" % ("BIT" if e.is_bit else "VALUE", e.name))
    for grammar_name, name in sorted(RENAMED_KINDS.items()):
        out.append("VESK_SPIRV_ENUM_ALIAS(%s, %s)\n" % (grammar_name, name))
    out.append("\n// X(name) for every enumeration, and for every alias of one.\n")
    out.append("#define VESK_SPIRV_FOR_EACH_ENUM(X) \\\n")
    out.append(" \\\n".join("  X(%s)" % e.name for e in enums) + "\n")
    out.append("#define VESK_SPIRV_FOR_EACH_ENUM_ALIAS(X) \\\n")
    out.append(" \\\n".join("  X(%s)" % a for a in sorted(RENAMED_KINDS)) + "\n")
    out.append("// clang-format on\n")
    return "".join(out)


def tables(enums):
    pool = Pool()
    value_rows = []
    name_rows = []
    infos = []
    for e in enums:
        by_value = sorted(e.values, key=lambda v: v[1])
        dense = all(v == i for i, (_, v, _) in enumerate(by_value))
        names = {}
        for _, value, printed in e.values:
            names[printed] = value
        for alias, value in e.aliases:
            names.setdefault(alias, value)
        value_begin = len(value_rows)
        for ident, value, printed in by_value:
            value_rows.append((value, pool.ref(printed), "%s::%s" % (e.name, ident)))
        name_begin = len(name_rows)
        for printed in sorted(names, key=lambda n: n.encode()):
            name_rows.append((names[printed], pool.ref(printed), printed))
        infos.append((e, value_begin, len(by_value), name_begin, len(names), dense))

    out = [HEADER, "// clang-format off\n"]
    out.append("constexpr char kNamePool[] =\n")
    line = '    "'
    for name in pool.text:
        piece = name
        if len(line) + len(piece) > 96:
            out.append(line + '"\n')
            line = '    "'
        line += piece
    out.append(line + '";\n\n')
    for array, rows in (("kValueEntries", value_rows), ("kNameEntries", name_rows)):
        out.append("constexpr EnumEntry %s[] = {\n" % array)
        line = "   "
        for value, ref, _ in rows:
            piece = " {%su, %su}," % (value, ref)
            if len(line) + len(piece) > 100:
                out.append(line + "\n")
                line = "   "
            line += piece
        out.append(line + "\n};\n\n")
    out.append("constexpr EnumInfo kEnumInfos[] = {\n")
    for e, vb, vn, nb, nn, dense in infos:
        out.append('    {"%s", kNamePool,\n' % e.name)
        out.append("     kValueEntries + %d, %d, kNameEntries + %d, %d, %s, %s},\n" %
                   (vb, vn, nb, nn, "true" if e.is_bit else "false", "true" if dense else "false"))
    out.append("};\n")
    out.append("// clang-format on\n")
    return "".join(out)


# Where the outputs go, from the repository's root.
DECLS_PATH = "platform/spirv/include/vesk/SPIRVDialect/SPIRVEnumDecls.inc"
TABLES_PATH = "platform/spirv/generated/SPIRVEnumTables.inc"


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: gen-spirv-enums.py GRAMMAR_DIR")
    enums = load_enums(sys.argv[1])
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    for path, text in ((DECLS_PATH, decls(enums)), (TABLES_PATH, tables(enums))):
        path = os.path.join(root, path)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        write_if_changed(path, text)


if __name__ == "__main__":
    main()
