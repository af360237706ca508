// The capacities table that closes the listing of a run, and the guard on phase numbers.
#include "refine/output/array_dimensions.h"

#include "common/fixed_format.h"
#include "refine/records/file_lines.h"
#include "refine/records/messages.h"

namespace refine::output {

using namespace refine::records;

namespace {

// One row of the table: a padded label, the capacity constant and a padded description, printed
// side by side on one line.
struct capacity_line {
  const char* name;
  int value;
  const char* description;
};

// Rows print in this order. Every label is 12 characters wide, so with I8 the values line up in
// one column.
constexpr capacity_line kCapacities[] = {
    {"    NPATT = ", NPATT, " Max.num. of powder diffraction patterns                    "},
    {"    IDSZ  = ", IDSZ, " Max.num. of points(+int. Inten.)/diffraction pattern       "},
    {"    IRS   = ", IRS, " Max.num. of reflections/diffraction pattern                "},
    {"    NATS  = ", NATS, " Max.num. of atoms in asymmetric unit                       "},
    {"    MPAR  = ", MPAR, " Max.num. of non atomic parameters/phase                    "},
    {"    MSZ   = ", MSZ, " Max.num. of refinable parameters                           "},
    {"    NOV   = ", NOV, " Max.num. of overlapping reflections                        "},
    {"    IEXCL = ", IEXCL, " Max.num. of excluded regions                               "},
    {"    IBACP = ", IBACP, " Max.num. of background points for interpolation            "},
    {"    NPHT  = ", NPHT, " Max.num. of phases (<=8)                                   "},
    {"    NMAGM = ", NMAGM, " Max.num. of rotation-matrices sets for magnetic structure  "},
    {"    NATM  = ", NATM, " Max.num. of magnetic atoms (NATM+nonmag-atoms <=NATS)      "},
    {"    NEQV  = ", NEQV, " Max.num. of user-supplied symmetry operators/propagation vectors"},
    {"    NGL   = ", NGL, " Max.num. of global parameters/diffraction pattern          "},
    {"    NAT_P = ", NAT_P, " Max.num. of atomic parameters per atom                     "},
    {"    NCONST= ", NCONST, " Max.num. of slack constraints per phase                    "},
    {"    N_SPE = ", N_SPE, " Max.num. of different chemical species                     "},
    {"    N_FORM= ", N_FORM, " Max.num. of scattering factor values in a table            "},
    {"    NPR   = ", NPR, " Max.num. of points defining a numerical profile            "},
    {"    INPR  = ", INPR, " Max.num. of different numerical peak shapes                "},
    {"    NPRC  = ", NPRC, " Max.num. of terms in the table for correcting intensities  "},
    {"    NSOL  = ", NSOL, " Max.num. of solutions to be stored in Montecarlo searchs   "},
};

// The figure is not computed from the constants above, so changing a capacity leaves it as it is.
constexpr int kArrayMemoryBytes = 7928230;  // the figure the table has always quoted

}  // namespace

// Output goes to file_number through write_lines in this order: a blank line and a rule of 52
// dashes, the title, the rule again followed by a blank line, the memory figure in I9, then one
// line per row of kCapacities.
void write_array_dimensions(refinement_job& job, int file_number) {
  const std::string dashes = " " + std::string(52, '-');
  auto put = [&](const std::string& text) { write_lines(job, file_number, text); };
  put(common::fmt_widened("(/,A)", dashes));
  put(" => Dimensions of arrays in this release of Veltrane:");
  put(common::fmt_widened("(A,/)", dashes));
  put(common::fmt_widened("(A,I9,A)", " => Approximate array memory: ", kArrayMemoryBytes,
                          " bytes"));
  // Name, value and description are joined with no separator added, so the padding inside the
  // strings is the only spacing.
  for (const capacity_line& c : kCapacities)
    put(common::fmt_widened("(A,I8,A)", c.name, c.value, c.description));
}

// The run stops through show_stop_box, with 1 as its last argument, only when phase exceeds NPHT.
// Phase NPHT itself passes, and zero or negative numbers are not checked here.
void check_phase_number(refinement_job& job, int phase) {
  if (phase > NPHT) show_stop_box(job, "Illegal phase number", 1);
}

}  // namespace refine::output
