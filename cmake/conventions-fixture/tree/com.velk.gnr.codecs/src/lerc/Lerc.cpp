// The fixture's LERC library is no codec: not checked.
const double precision = options->getFloat(L"vertexPrecision");
