#!/usr/bin/env bash
# Checks the boundaries between the game folders of src/ (the build checks the layers):
#   imports   a folder's imports (<N>Imports::Get()) are assigned only in app/, tests/ and fuzz/, and in
#             the folder's own src/<folder>/<N>Imports.cpp (its defaults);
#   api       a game folder, and app/, include another game folder only through its <N>Api.h;
#   parent    no include climbs out of its folder ("../");
#   relative  src/ includes are written from src/ ("core/GameData.h"), never from the including
#             file's own folder (platform/ could reach "sdl/SdlVideo.h" that way, past the layers).
# Usage: scripts/check-boundaries.sh [--report-only] [ROOT]
#   ROOT is the source tree (default: the one this script is in). Each finding is printed as
#   "kind file:line: text"; the exit code is 1 when there are findings, 0 when there are none or
#   with --report-only (also PAINTBOT_BOUNDARIES_REPORT_ONLY=1), 2 when the check cannot run.
# Kept simple on purpose: it reads lines, not C++. An assignment through a reference is caught when
# the reference is bound in the same file (auto& x = <N>Imports::Get(); x.member = ...).
set -euo pipefail

report_only=${PAINTBOT_BOUNDARIES_REPORT_ONLY:-0}
root=""
for arg in "$@"; do
  case "$arg" in
    --report-only) report_only=1 ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    -*) echo "check-boundaries: unknown option $arg" >&2; exit 2 ;;
    *) root=$arg ;;
  esac
done
if [[ -z "$root" ]]; then
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
fi
if [[ ! -d "$root/src" ]]; then
  echo "check-boundaries: no src/ folder under $root" >&2
  exit 2
fi
command -v perl >/dev/null || { echo "check-boundaries: perl is needed" >&2; exit 2; }

cd "$root"
# The game folders, lowest layer first (platform is below them all and is not one).
folders="util config levels core time host ui maze daily rewards withdrawal"

mapfile -t files < <(find src app tools tests bench fuzz -type f \
  \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.inl' \) 2>/dev/null | LC_ALL=C sort)
if [[ ${#files[@]} -eq 0 ]]; then
  echo "check-boundaries: no sources under $root" >&2
  exit 2
fi

findings=$(FOLDERS="$folders" perl -e '
  use strict; use warnings;
  my %game = map { $_ => 1 } split " ", $ENV{FOLDERS};
  my %top = (%game, platform => 1, map { m{^src/(\w+)/} ? ($1 => 1) : () } @ARGV);    # src/ folders
  my @out;
  for my $file (@ARGV) {
    open(my $fh, "<", $file) or die "cannot read $file: $!\n";
    my @parts = split m{/}, $file;
    my $top = $parts[0];
    my $folder = ($top eq "src" && @parts > 2) ? $parts[1] : "";
    my $name = ($file =~ m{^src/(\w+)/(\w+)Imports\.cpp$} && ucfirst($1) eq $2) ? $2 : "";
    my $assigns_allowed = ($top eq "app" || $top eq "tests" || $top eq "fuzz");  # fuzz targets are test drivers
    my $check_api = ($top eq "app" || $game{$folder});
    my %alias;    # reference name -> the imports it is bound to
    while (my $line = <$fh>) {
      my $n = $.;
      chomp $line;
      (my $code = $line) =~ s{//.*$}{};
      $code =~ s{"(?:[^"\\]|\\.)*"}{""}g unless $code =~ /^\s*#\s*include/;
      my $text = $line; $text =~ s/^\s+//;
      if ($line =~ m{^\s*#\s*include\s*["<]\.\./}) {
        push @out, "parent $file:$n: $text";
      }
      if ($top eq "src" && $line =~ m{^\s*#\s*include\s*"([^"]+)"} && !($1 =~ m{^(\w+)/} && $top{$1})) {
        push @out, "relative $file:$n: $text" unless $1 =~ m{^\.\./};
      }
      if ($check_api && $line =~ m{^\s*#\s*include\s*"(\w+)/([^"]+)"}) {
        my ($to, $header) = ($1, $2);
        if ($game{$to} && $to ne $folder && $header ne ucfirst($to) . "Api.h") {
          push @out, "api $file:$n: $text";
        }
      }
      next if $assigns_allowed;
      # <N>Imports::Get().member = ..., <N>Imports::Get() = ...
      while ($code =~ m{\b(\w+)Imports::Get\(\)((?:\s*\.\s*\w+)*)\s*=(?!=)}g) {
        push @out, "imports $file:$n: $text" unless $1 eq $name;
      }
      # auto& x = <N>Imports::Get(); (or .member) binds a reference that may be assigned through
      while ($code =~ m{(?<![\w:])(const\s+)?(?:auto|\w+Imports(?:::\w+)*)\s*&\s*(\w+)\s*=\s*(\w+)Imports::Get\(\)}g) {
        $alias{$2} = $3 unless defined $1;
      }
      for my $ref (keys %alias) {
        if ($code =~ m{(?<![\w.>:])\Q$ref\E((?:\s*\.\s*\w+)+)\s*=(?!=)}) {
          push @out, "imports $file:$n: $text" unless $alias{$ref} eq $name;
        }
      }
    }
  }
  print "$_\n" for @out;
' "${files[@]}")

if [[ -z "$findings" ]]; then
  echo "check-boundaries: no findings in ${#files[@]} files"
  exit 0
fi
echo "$findings"
for kind in imports api parent relative; do
  count=$(grep -c "^$kind " <<<"$findings" || true)
  echo "check-boundaries: $count $kind finding(s)"
done
if [[ "$report_only" == 1 ]]; then
  echo "check-boundaries: report only, not failing"
  exit 0
fi
exit 1
