#!/usr/bin/env python3
"""Writes refine/crystal/element_tables_data.cpp, the refinement program's built-in element
tables, from the source tables beside this script (kaltrix_*.tsv).

    generate_kaltrix_tables.py            rewrite the C++ file
    generate_kaltrix_tables.py --check    exit 1 when the C++ file differs from what the
                                          sources give (the build's test runs this)

The anomalous-dispersion rows marked 'interpolated' are computed here, linearly in the atomic
number between the given rows around them (U and Cf), to three decimals.
"""
import sys
from decimal import Decimal
from pathlib import Path

HERE = Path(__file__).resolve().parent
TARGET = HERE.parent.parent / "refine" / "crystal" / "element_tables_data.cpp"


def read_rows(name, width):
    """The rows of a source table: lists of `width` fields, comments and blank lines skipped."""
    rows = []
    for number, line in enumerate((HERE / name).read_text().splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) != width:
            sys.exit(f"{name}:{number}: {len(fields)} fields, {width} expected")
        rows.append(fields)
    return rows


def literal(text):
    """A float literal of a decimal text of the sources, written as it stands."""
    Decimal(text)  # a malformed number stops here
    return text + ("f" if "." in text or "e" in text else ".0f")


def interpolate(rows):
    """Fills the 'interpolated' anomalous rows between the nearest given rows around them (in
    double precision, printed to three decimals)."""
    given = {int(r[0]): [float(v) for v in r[2:12]] for r in rows if r[12] != "interpolated"}
    for r in rows:
        if r[12] != "interpolated":
            continue
        z = int(r[0])
        low = max(k for k in given if k < z)
        high = min(k for k in given if k > z)
        t = (z - low) / (high - low)
        r[2:12] = ["%.3f" % (a + (b - a) * t) for a, b in zip(given[low], given[high])]


def generate():
    neutron = read_rows("kaltrix_neutron_lengths.tsv", 3)
    xray = read_rows("kaltrix_xray_coefficients.tsv", 12)
    anomalous = read_rows("kaltrix_anomalous_dispersion.tsv", 13)
    magnetic = read_rows("kaltrix_magnetic_form_factors.tsv", 9)
    interpolate(anomalous)
    for name, rows, count in (("neutron", neutron, 92), ("X-ray", xray, 213),
                              ("anomalous", anomalous, 97), ("magnetic", magnetic, 114)):
        if len(rows) != count:
            sys.exit(f"{name} table: {len(rows)} rows, {count} expected")

    out = [
        "// Built-in scattering data of the element tables; see element_tables.h for the sources.",
        "// Written by tools/element_data/generate_kaltrix_tables.py from the tables beside it;",
        "// edit those and run the script again.",
        '#include "refine/crystal/element_tables_data.h"',
        "",
        "namespace refine::crystal {",
        "",
        "const neutron_row kNeutronRows[kNeutronRowCount] = {",
    ]
    for symbol, length, source in neutron:
        note = "" if source == "natural" else f"  // {source}"
        out.append(f'    {{"{symbol}", {literal(length)}}},{note}')
    out += ["};", "", "// a1, b1, a2, b2, a3, b3, a4, b4, c, anomalous-dispersion row",
            "const xray_row kXrayRows[kXrayRowCount] = {"]
    for r in xray:
        values = ", ".join(literal(v) for v in r[1:11])
        out.append(f'    {{"{r[0]}", {{{values}}}}},')
    out += ["};", "",
            "// f' for Cr, Fe, Cu, Mo, Ag, then f'' for the same anodes; "
            "row r is atomic number r + 1",
            "const float kAnomalousRows[kAnomalousRowCount][10] = {"]
    for r in anomalous:
        values = ", ".join(literal(v) for v in r[2:12])
        note = ""
        if r[12].startswith("calculated"):
            note = " (calculated)"
        elif r[12] == "interpolated":
            note = " (interpolated)"
        out.append(f"    {{{values}}},  // {r[0]} {r[1]}{note}")
    out += ["};", "", "// A, a, B, b, C, c, D",
            "const magnetic_row kMagneticRows[kMagneticRowCount] = {"]
    for r in magnetic:
        values = ", ".join(literal(v) for v in r[1:8])
        out.append(f'    {{"{r[0]}", {{{values}}}}},')
    out += ["};", "", "}  // namespace refine::crystal", ""]
    return "\n".join(out)


def main():
    text = generate()
    if "--check" in sys.argv[1:]:
        if TARGET.read_text() != text:
            print(f"{TARGET} differs from its sources in {HERE}: run {Path(__file__).name}")
            return 1
        print(f"{TARGET.name} matches its sources")
        return 0
    TARGET.write_text(text)
    print(f"wrote {TARGET}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
