#!/usr/bin/env python3
"""Checks the element data of both programs against Debian's python3-periodictable.

    check_against_periodictable.py DUMP_PROGRAM

DUMP_PROGRAM is element_tables_dump (built beside the programs), which prints the tables as the
programs hold them. Compared here:

- every magnetic row of the refinement program that its source table attributes to Brown's <j0>
  approximations (International Tables Vol. C, section 4.4.5): coefficients and the curve j0(s)
  for s up to 1/A, against the package's copy of Brown's coefficients;
- the neutron scattering lengths of both programs, and the periodic table program's incoherent
  and absorption cross-sections and atomic weights.

The package's neutron table is that of Rauch and Waschkowski (2003), which revised some lengths
of Sears (1992), the compilation that both programs follow; those elements are listed below with
their Sears value, which the programs must hold instead. Rows that hold one isotope are compared
with that isotope. Exit status: 0 all agree, 1 some value differs (each is listed), 77 the
package is not installed (the test is then skipped).
"""
import math
import subprocess
import sys
from pathlib import Path

try:
    import numpy
    import periodictable
except ImportError:
    print("SKIPPED: Debian's python3-periodictable is not installed (apt-get install "
          "python3-periodictable)")
    sys.exit(77)

HERE = Path(__file__).resolve().parent

# Bound coherent lengths (fm) of Sears (1992) where the package gives a revised value.
SEARS_1992 = {
    "Sc": 12.29, "Ti": -3.438, "V": -0.3824, "Mn": -3.73, "Rh": 5.88, "Cd": 4.87, "Te": 5.80,
    "Xe": 4.92, "Sm": 0.80, "Eu": 7.22, "Gd": 6.5, "Tb": 7.38, "Ho": 8.01, "W": 4.86, "Au": 7.63,
    "Hg": 12.692,
}

# The isotope of each row of the periodic table program that holds one (element, mass number).
VORSEL_ISOTOPES = {201: ("H", 2), 43: ("Tc", 99), 61: ("Pm", 147), 88: ("Ra", 226),
                   91: ("Pa", 231), 93: ("Np", 237), 94: ("Pu", 238), 95: ("Am", 243),
                   96: ("Cm", 244)}

# Values of the periodic table program that are intended although the package differs.
VORSEL_EXCEPTIONS = {
    (94, "b_coh"): "238Pu, for which the package has no neutron data",
    (94, "sigma_inc"): "238Pu, for which the package has no neutron data",
    (94, "sigma_abs"): "238Pu, for which the package has no neutron data",
    (24, "sigma_inc"): "1.837 b as given; Sears (1992) and the package 1.83(2) b",
    (32, "sigma_inc"): "0.17 b as given; Sears (1992) and the package 0.18(7) b",
    (103, "weight"): "mass number 260 of the older tables; the package gives 262",
}

failures = []
checked = 0


def fail(text):
    failures.append(text)


def decimals(value):
    """Decimals of the shortest text that gives back the single-precision value."""
    text = numpy.format_float_positional(numpy.float32(value), unique=True, trim="-")
    return len(text.split(".")[1]) if "." in text else 0


def near(ours, reference, relative=0.003):
    """Within half a unit of our last digit and a small revision of the measured value."""
    return abs(ours - reference) <= 0.5 * 10.0 ** -decimals(ours) + relative * abs(reference) + 1e-6


def element(symbol):
    name = symbol[0].upper() + symbol[1:].lower()
    name = {"Lw": "Lr"}.get(name, name)  # the periodic table writes lawrencium's older symbol
    return periodictable.D if name == "D" else getattr(periodictable, name)


def j0(c, s2):
    return (c[0] * math.exp(-c[1] * s2) + c[2] * math.exp(-c[3] * s2) +
            c[4] * math.exp(-c[5] * s2) + c[6])


def source_column(name):
    """Symbol -> last column of a source table of the refinement program (first row of each)."""
    table = {}
    for line in (HERE / name).read_text().splitlines():
        if line and not line.startswith("#"):
            fields = line.split("\t")
            table.setdefault(fields[0], fields[-1])
    return table


def check_length(label, symbol, ours, reference_atom):
    """A bound coherent length (10^-12 cm) against the package or the Sears value listed above."""
    global checked
    checked += 1
    if symbol in SEARS_1992 and reference_atom is element(symbol):
        if not near(ours, SEARS_1992[symbol] / 10, 0.0):
            fail(f"{label}: b = {ours} but Sears (1992) gives {SEARS_1992[symbol] / 10}")
        return
    b = reference_atom.neutron.b_c
    if b is None:
        fail(f"{label}: the package has no length for {reference_atom}")
    elif not near(ours, b / 10):
        fail(f"{label}: b = {ours}, the package gives {b / 10:.5g} for {reference_atom}")


def check_magnetic(rows):
    global checked
    sources = source_column("kaltrix_magnetic_form_factors.tsv")
    for row, symbol, coefficients in rows:
        if sources.get(symbol) != "Brown":
            continue
        checked += 1
        letters = symbol[1:].rstrip("0123456789")
        charge = int(symbol[1 + len(letters):])
        ff = element(letters).magnetic_ff.get(charge)
        if ff is None or not hasattr(ff, "j0"):
            fail(f"kaltrix magnetic row {row} {symbol}: the package has no <j0> for it")
            continue
        reference = list(ff.j0)
        worst = max(abs(j0(coefficients, (k / 100) ** 2) - j0(reference, (k / 100) ** 2))
                    for k in range(101))
        differing = [i for i in range(7)
                     if abs(coefficients[i] - reference[i]) > 6e-5 + 1e-6 * abs(reference[i])]
        if differing or worst > 1e-3:
            fail(f"kaltrix magnetic row {row} {symbol}: coefficients {coefficients} differ from "
                 f"Brown's {reference} (largest difference in j0 for s <= 1/A: {worst:.4f})")


def check_kaltrix_neutron(rows):
    sources = source_column("kaltrix_neutron_lengths.tsv")
    for row, symbol, length in rows:
        source = sources.get(symbol, "")
        atom = element(symbol)
        if source.startswith("isotope "):
            isotope = source.split()[1]
            mass = int(isotope.rstrip("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"))
            atom = element(isotope[len(str(mass)):])[mass]
        check_length(f"kaltrix neutron row {row} {symbol}", symbol[0] + symbol[1:].lower(), length,
                     atom)


def check_vorsel(rows):
    global checked
    for z, symbol, weight, b_coh, sigma_inc, sigma_abs in rows:
        label = f"vorsel Z {z} {symbol}"
        reference = element(symbol) if z != 201 else periodictable.D
        if (z, "weight") not in VORSEL_EXCEPTIONS:
            checked += 1
            if abs(weight - reference.mass) > 0.06:
                fail(f"{label}: weight {weight}, the package gives {reference.mass}")
        if b_coh == 0 and sigma_inc == 0 and sigma_abs == 0:
            continue  # no neutron data for this element
        atom = element(symbol)
        if z in VORSEL_ISOTOPES:
            name, mass = VORSEL_ISOTOPES[z]
            atom = element(name)[mass]
        if (z, "b_coh") not in VORSEL_EXCEPTIONS:
            check_length(label, symbol, b_coh, atom)
        for field, ours, theirs in (("sigma_inc", sigma_inc, atom.neutron.incoherent),
                                    ("sigma_abs", sigma_abs, atom.neutron.absorption)):
            if (z, field) in VORSEL_EXCEPTIONS:
                continue
            checked += 1
            if theirs is None or not near(ours, theirs):
                fail(f"{label}: {field} {ours} b, the package gives {theirs} b for {atom}")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    dump = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
    neutron, magnetic, vorsel = [], [], []
    for line in dump.splitlines():
        f = line.split("\t")
        if f[0] == "kaltrix-neutron":
            neutron.append((int(f[1]), f[2], float(f[3])))
        elif f[0] == "kaltrix-magnetic":
            magnetic.append((int(f[1]), f[2], [float(v) for v in f[3:10]]))
        elif f[0] == "vorsel":
            vorsel.append((int(f[1]), f[2], *[float(v) for v in f[3:7]]))
    if len(neutron) != 92 or len(magnetic) != 114 or len(vorsel) != 104:
        sys.exit(f"unexpected dump: {len(neutron)} neutron, {len(magnetic)} magnetic and "
                 f"{len(vorsel)} periodic-table rows")
    check_magnetic(magnetic)
    check_kaltrix_neutron(neutron)
    check_vorsel(vorsel)
    own = [symbol for symbol, source in source_column("kaltrix_magnetic_form_factors.tsv").items()
           if source != "Brown"]
    isotopes = [f"{symbol} {source.split()[1]}"
                for symbol, source in source_column("kaltrix_neutron_lengths.tsv").items()
                if source.startswith("isotope ")]
    print("intended exceptions:")
    print("  magnetic rows of the refinement program's own, not compared: " + ", ".join(own))
    print("  refinement program's rows compared with one isotope: " + ", ".join(isotopes))
    print("  lengths held at their Sears (1992) value, revised in the package: " +
          ", ".join(f"{e} {b} fm" for e, b in SEARS_1992.items()))
    for (z, field), reason in VORSEL_EXCEPTIONS.items():
        print(f"  periodic table Z {z} {field}: {reason}")
    for text in failures:
        print(text)
    print(f"element data against periodictable {periodictable.__version__}: "
          f"{checked - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
