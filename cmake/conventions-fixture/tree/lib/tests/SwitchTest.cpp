// Fixture of the conventions check (never compiled): tests may hold test switches
#ifdef GNR_TESTING
void setLimitForTesting(int limit);
#endif
// and set another global locale (an allow-list entry); the lowering below is still reported.
const char* saved = setlocale(LC_ALL, "tr_TR.UTF-8");
wchar_t a = towlower(L'I');
