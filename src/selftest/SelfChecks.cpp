#include "selftest/SelfTest.h"

void addTaskChecks(SelfTest& test);
void addRemoteChecks(SelfTest& test);

void addAllSelfChecks(SelfTest& test) {
    addTaskChecks(test);
    addRemoteChecks(test);
}
