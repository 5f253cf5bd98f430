#!/usr/bin/env bash
# Checks a source tree against the project's token rules (docs/conventions.md, "Checked rules").
#   check-conventions.sh <source root> <allow-list>
# Every file under the root is read except build/, build-*/, .cache/ and .git. Each hit is printed
# as "<path>:<line>: banned token '<text>' [<rule>]" with the path relative to the root.
#
# Rules and the files they cover:
#   locale-dependent text and number functions   C and C++ sources
#   using-namespace                              headers
#   test-switch                                  shipped sources (not under tests/, testing/,
#                                                fuzz/, bench/, examples/, cmake/)
#   option-literal                               the codecs plug-in's sources (not its LERC
#                                                library): an option read by a literal key
#   outside-document                             every text file: numbered Part sections, the
#                                                design pieces' file names, the documents by name
#
# The allow-list holds one entry a line, "<path> <rule> <reason>", "#" starting a comment. The
# path is a shell pattern over root-relative paths ("*" also matches "/"); the rule is a rule's
# name or "*" for every rule; the reason is required. An entry that allows no hit is an error, so
# the list shrinks with the code.
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: check-conventions.sh <source root> <allow-list>" >&2
  exit 2
fi
root=${1%/}
allow=$2
[ -d "$root" ] || { echo "check-conventions: no folder $root" >&2; exit 2; }
[ -f "$allow" ] || { echo "check-conventions: no allow-list $allow" >&2; exit 2; }

export LC_ALL=C

# Rules: name, file class, grep flags, extended regular expression.
rule_names=()
rule_classes=()
rule_flags=()
rule_patterns=()
rule() {
  rule_names+=("$1")
  rule_classes+=("$2")
  rule_flags+=("$3")
  rule_patterns+=("$4")
}
rule towlower        code    -E '\btowlower\b'
rule tolower         code    -E '\btolower\('
rule ctype-facet     code    -E 'use_facet<[[:space:]]*std::ctype'
rule global-locale   code    -E 'std::locale\(\)'
rule setlocale       code    -E '\bsetlocale\b'
rule asctime         code    -E '\basctime\('
rule localtime       code    -E '\blocaltime\('
rule strftime        code    -E '\bstrftime\b'
rule strtod          code    -E '\bstrtod\b'
rule stod            code    -E 'std::stod\b'
rule atof            code    -E '\batof\b'
rule using-namespace header  -E '^[[:space:]]*using[[:space:]]+namespace\b'
# A test switch: a conditional on a testing macro, a name made for tests, or a comment that says
# the code is there for tests.
rule test-switch     shipped -E '^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif)\b.*TEST[A-Za-z0-9_]*'
rule test-switch     shipped -E '\b[A-Za-z_][A-Za-z0-9_]*(ForTests?|ForTesting|TestOnly)\b'
rule test-switch     shipped -iE '\b(tests?|testing)( and benchmarks?)? (switch(es)?|hooks?|support|only)\b'
# An encoder reads its options through its table's typed reader (<format>/<Format>Options.def),
# never by a literal key with a default of its own.
rule option-literal  codecs  -E '(->|\.)(getBool|getInt|getFloat|getString|getBoolArray|getIntArray|getFloatArray|getStringArray|getType)\(L"'
rule outside-document text   -E '\bParts?[[:space:]]+[0-9]+\.[0-9]+'
rule outside-document text   -E '\bpiece-[0-9]{2}\b'
rule outside-document text   -iE '\bthe[[:space:]]+spec(ification)?\b'
rule outside-document text   -iE '\bspecificat(ion|ions)\b'

known_rule() {
  local n
  [ "$1" = "*" ] && return 0
  for n in "${rule_names[@]}"; do
    [ "$n" = "$1" ] && return 0
  done
  return 1
}

# The allow-list.
status=0
allow_paths=()
allow_rules=()
allow_lines=()
allow_used=()
lineno=0
while IFS= read -r line || [ -n "$line" ]; do
  lineno=$((lineno + 1))
  line=${line%%#*}
  read -r path rule_name reason <<<"$line"
  [ -z "${path:-}" ] && continue
  if [ -z "${rule_name:-}" ] || [ -z "${reason:-}" ]; then
    echo "$allow:$lineno: an entry needs a path, a rule and a reason"
    status=1
    continue
  fi
  if ! known_rule "$rule_name"; then
    echo "$allow:$lineno: unknown rule '$rule_name'"
    status=1
    continue
  fi
  allow_paths+=("$path")
  allow_rules+=("$rule_name")
  allow_lines+=("$lineno")
  allow_used+=(0)
done <"$allow"

# The files, root-relative and sorted.
code=()
headers=()
shipped=()
codecs=()
text=()
while IFS= read -r f; do
  f=${f#./}
  text+=("$f")
  case "$f" in
    *.c | *.cc | *.cpp | *.h | *.hh | *.hpp | *.inl | *.def | *.inc) ;;
    *) continue ;;
  esac
  code+=("$f")
  case "$f" in
    *.h | *.hh | *.hpp | *.inl) headers+=("$f") ;;
  esac
  case "/$f" in
    */tests/* | */testing/* | /fuzz/* | /bench/* | /examples/* | /cmake/*) ;;
    *) shipped+=("$f") ;;
  esac
  case "/$f" in
    */com.velk.gnr.codecs/src/lerc/*) ;;
    */com.velk.gnr.codecs/src/*) codecs+=("$f") ;;
  esac
done < <(cd "$root" && find . \( -path ./build -o -path './build-*' -o -path ./.cache -o -name .git \) -prune \
  -o -type f -print | sort)

allowed() { # path rule
  local i hit=1
  for i in "${!allow_paths[@]}"; do
    # shellcheck disable=SC2053 # the entry's path is a pattern
    if [[ $1 == ${allow_paths[$i]} ]] && { [ "${allow_rules[$i]}" = "*" ] || [ "${allow_rules[$i]}" = "$2" ]; }; then
      allow_used[$i]=1
      hit=0
    fi
  done
  return $hit
}

hits=$(mktemp)
trap 'rm -f "$hits"' EXIT
for r in "${!rule_names[@]}"; do
  case "${rule_classes[$r]}" in
    code) files=("${code[@]}") ;;
    header) files=("${headers[@]}") ;;
    shipped) files=("${shipped[@]}") ;;
    codecs) files=("${codecs[@]}") ;;
    text) files=("${text[@]}") ;;
  esac
  [ ${#files[@]} -eq 0 ] && continue
  # -I skips binary files; -o gives the matched text. Lines become "path<TAB>line<TAB>rule<TAB>text".
  (cd "$root" && grep -HnoI ${rule_flags[$r]} -e "${rule_patterns[$r]}" -- "${files[@]}") |
    while IFS= read -r hit; do
      path=${hit%%:*}
      rest=${hit#*:}
      printf '%s\t%s\t%s\t%s\n' "$path" "${rest%%:*}" "${rule_names[$r]}" "${rest#*:}"
    done >>"$hits"
done

# One report per file, line and rule, in file and line order.
while IFS=$'\t' read -r path line name token; do
  allowed "$path" "$name" && continue
  token=${token#"${token%%[![:space:]]*}"}
  echo "$path:$line: banned token '$token' [$name]"
  status=1
done < <(sort -s -t $'\t' -k1,1 -k2,2n -k3,3 "$hits" | awk -F '\t' '!seen[$1 FS $2 FS $3]++')

for i in "${!allow_paths[@]}"; do
  if [ "${allow_used[$i]}" -eq 0 ]; then
    echo "$allow:${allow_lines[$i]}: '${allow_paths[$i]} ${allow_rules[$i]}' allows nothing; drop the entry"
    status=1
  fi
done

if [ $status -ne 0 ]; then
  echo "check-conventions: see docs/conventions.md (\"Checked rules\"); a legitimate use gets an entry in $allow"
fi
exit $status
