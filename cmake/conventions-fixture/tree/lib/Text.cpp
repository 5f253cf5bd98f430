// Fixture of the conventions check (never compiled): one banned token a line.
wchar_t a = std::towlower(L'A');
char b = std::tolower('B');
const auto& facet = std::use_facet<std::ctype<wchar_t>>(std::locale());
const char* c = setlocale(LC_ALL, "");
const char* d = asctime(localtime(&now));
std::size_t e = strftime(out, sizeof(out), "%c", &when);
double f = strtod(text, nullptr) + std::stod(wide) + atof(text);
// Fine: localtime_r(&now, &when), asctime_r(&when, out), util::toLowerASCII(L'A').
