// Fixture of the conventions check: build/ is never read.
wchar_t a = std::towlower(L'A');
