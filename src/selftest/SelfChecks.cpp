#include "selftest/SelfTest.h"

void addTaskChecks(SelfTest& test);
void addFileChecks(SelfTest& test);
void addRemoteChecks(SelfTest& test);
void addPanelChecks(SelfTest& test);

void addAllSelfChecks(SelfTest& test) {
    addTaskChecks(test);
    addFileChecks(test);
    addRemoteChecks(test);
    addPanelChecks(test);
}
