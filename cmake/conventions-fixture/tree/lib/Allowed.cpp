// Fixture of the conventions check (never compiled): a use the allow-list permits.
double x = atof("1");
