// An encoder of the fixture's codecs plug-in.
const double precision = options->getFloat(L"vertexPrecision");
const bool log = map.getBool(L"writeLog");
const FmtOptions o = FmtOptions::read(options); // through the table: fine
const wchar_t* key = options->getString(common::getBaseNameKey().c_str()); // a key accessor: fine
