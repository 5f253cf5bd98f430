#include "SelfExtractor.h"

int main() {
    return setup::exitStatus(setup::RunSelfExtractor(nullptr));
}
