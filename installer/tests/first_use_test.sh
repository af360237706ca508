#!/bin/sh
# A new user's first use, from the build to programs started from PATH: the distribution is
# assembled from the build, `install` installs it into scratch folders (the folders typed on
# standard input, a scratch start-up file and home), and then, in a /bin/sh that sources the
# start-up file with nothing else in its environment, kaltrix refines the installed example,
# vorsel shows iron's details for a scripted click and cobrante runs a search. A distribution
# without one of its programs must make `install` fail and leave the start-up file alone.
#   first_use_test.sh <work folder> <cmake> <manifest> <assemble script> <source folder> <graventa built: 0|1>
set -e
work=${1:?} cmake=${2:?} manifest=${3:?} assemble_script=${4:?} source_dir=${5:?} with_plotting=${6:?}

fail() {
  echo "first use: $*" >&2
  exit 1
}
show() {  # the file, then fail
  cat "$1" >&2
  shift
  fail "$@"
}

rm -rf "$work"
mkdir -p "$work"

# The distribution folder from the build. Without graventa in this build, stand-ins take the
# places of graventa and its settings file so that the other programs can be installed.
assemble() {
  "$cmake" -DMANIFEST="$manifest" -DDESTINATION="$1" -P "$assemble_script" > /dev/null
  if [ "$with_plotting" != 1 ]; then
    printf '#!/bin/sh\necho "graventa is not built in this tree"\n' > "$1/graventa"
    chmod +x "$1/graventa"
    : > "$1/graventa.set"
  fi
}
[ "$with_plotting" = 1 ] ||
  echo "first use: graventa is not built in this tree: its group is installed from stand-ins and graventa is not run"

# install <distribution> <home>: runs install there with both folders typed and a final Enter.
install_from() {
  mkdir -p "$2"
  (cd "$1" && printf '%s\n' "$2/veltrane" "$2/graventa" "" |
    env -u VELTRANE -u GRAVENTA -u KIT_SCRIPT HOME="$2" INSTALL_BOOT_SCRIPT="$2/.profile" KIT_HEADLESS=1 \
      ./install > "$2/install.log" 2>&1)
}

# ---- A complete distribution.
assemble "$work/dist"
install_from "$work/dist" "$work/user" || show "$work/user/install.log" "install failed"
for result in "Successfull installation of Veltrane" "Successfull installation of Veltrane documentation" \
              "Successfull installation of Graventa"; do
  grep -q ">>>> $result *\$" "$work/user/install.log" || show "$work/user/install.log" "no \"$result\""
done
! grep -q "problem" "$work/user/install.log" || show "$work/user/install.log" "a file had a problem"
[ "$(ls "$work/dist")" = install ] || fail "files left in the distribution: $(ls "$work/dist")"
[ -f "$work/user/.profile" ] || fail "no start-up file written"

# The programs as a login shell finds them: only the start-up file sets the environment.
mkdir -p "$work/run"
# (A sanitizer build's settings, when there are some, pass through.)
env -i HOME="$work/user" PATH=/usr/bin:/bin KIT_HEADLESS=1 \
  ASAN_OPTIONS="${ASAN_OPTIONS:-}" LSAN_OPTIONS="${LSAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" \
  work="$work" source_dir="$source_dir" with_plotting="$with_plotting" /bin/sh -c '
  set -e
  . "$HOME/.profile"
  fail() { echo "first use: $*" >&2; exit 1; }
  show() { cat "$1" >&2; shift; fail "$@"; }
  [ "$(command -v kaltrix)" = "$VELTRANE/kaltrix" ] || fail "kaltrix is not found in VELTRANE through PATH"
  for program in vorsel cobrante graventa; do
    [ "$(command -v $program)" = "$GRAVENTA/$program" ] || fail "$program is not found in GRAVENTA through PATH"
  done
  cd "$work/run"

  # kaltrix without a job code says how to start it.
  if kaltrix < /dev/null > usage.log 2>&1; then show usage.log "kaltrix without a job ended with status 0"; fi
  grep -q "Usage\|start it as  kaltrix <job code>" usage.log || show usage.log "kaltrix without a job gave no usage line"

  # The example job, in a copy (it rewrites its control file); headless, the questions that
  # close the run take their defaults.
  cp "$VELTRANE/examples/rutile.pcr" "$VELTRANE/examples/rutile.dat" .
  kaltrix rutile < /dev/null > kaltrix.log 2>&1 || show kaltrix.log "kaltrix rutile failed"
  grep -q "=> Bragg R-factor:" rutile.sum || show kaltrix.log "the example left no Bragg R-factor in rutile.sum"
  cmp -s rutile.pcr "$VELTRANE/examples/rutile.pcr" && fail "the example did not rewrite its control file"

  # The periodic table: a click on iron (column 8, row 4) shows its details.
  echo "mouse \"My neutron periodic table\" left 0.40 0.40" > click-iron
  KIT_SCRIPT=click-iron vorsel < /dev/null > vorsel.log 2>&1 || show vorsel.log "vorsel failed"
  for line in "=> Fe " "Atomic number:  Z =  26" "Atomic weight:  A =  55.8470 g" \
              "coherent scattering length:                0.9450 10-12 cm"; do
    grep -qF "$line" vorsel.log || show vorsel.log "vorsel did not print \"$line\" for iron"
  done

  # A commensurate search: its result file is the one the search tests hold.
  cp "$source_dir/rurivaded/tests/data/doubled_c.sat" .
  echo | cobrante doubled_c > cobrante.log 2>&1 || show cobrante.log "cobrante doubled_c failed"
  cmp -s doubled_c.cbr "$source_dir/rurivaded/tests/data/doubled_c.cbr" ||
    show cobrante.log "cobrante wrote another doubled_c.cbr than the search tests expect"

  # Every example file of the source tree (the measured PbSO4 patterns too), byte for byte under
  # its whole name, and the guides beside their programs.
  for file in "$source_dir"/examples/*/*; do
    cmp -s "$file" "$VELTRANE/examples/${file##*/}" || fail "the example file ${file##*/} is not installed"
  done
  [ -f "$VELTRANE/docs/examples.md" ] || fail "examples.md is not installed"
  [ -f "$VELTRANE/veltrane.ins" ] || fail "veltrane.ins is not installed beside kaltrix"
  for guide in graventa.ins graventa.new cobrante.ins; do
    [ -f "$GRAVENTA/$guide" ] || fail "$guide is not installed beside graventa"
  done

  if [ "$with_plotting" = 1 ]; then
    [ -f "$GRAVENTA/graventa.set" ] || fail "graventa.set is not installed beside graventa"
    graventa < /dev/null > graventa.log 2>&1 || show graventa.log "graventa did not start and end headless"
    # The Help command of the news shows the installed graventa.new.
    echo "command 106" > news
    KIT_SCRIPT=news graventa < /dev/null > news.log 2>&1 || show news.log "graventa did not show its news"
    grep -q "What.s new in Graventa" news.log || show news.log "Help > What is new did not show graventa.new"
  fi
'

# ---- A distribution without cobrante: install fails and writes no start-up line.
assemble "$work/dist2"
rm "$work/dist2/cobrante"
if install_from "$work/dist2" "$work/user2"; then show "$work/user2/install.log" "install without cobrante ended with status 0"; fi
grep -q ">>>> Unsuccessfull installation of Graventa" "$work/user2/install.log" ||
  show "$work/user2/install.log" "no Unsuccessfull line for the group without cobrante"
[ ! -e "$work/user2/.profile" ] || fail "install without cobrante wrote start-up lines: $(cat "$work/user2/.profile")"
echo "first use: installed, started from PATH, refined, clicked and searched"
