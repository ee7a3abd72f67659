#include "selftest/SelfTest.h"

void addTaskChecks(SelfTest& test);
void addConnectionChecks(SelfTest& test);

void addAllSelfChecks(SelfTest& test) {
    addTaskChecks(test);
    addConnectionChecks(test);
}
