// Fixture of the conventions check (never compiled): a using-directive in a source file is fine.
using namespace std;
