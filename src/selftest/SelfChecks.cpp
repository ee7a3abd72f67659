#include "selftest/SelfTest.h"

void addTaskChecks(SelfTest& test);
void addFileChecks(SelfTest& test);

void addAllSelfChecks(SelfTest& test) {
    addTaskChecks(test);
    addFileChecks(test);
}
