/*
 * Registers the checks of each subsystem with one SelfTest. Since add() appends and runAll goes
 * from front to back, the call order here is also the order of running and of the printed lines.
 */
#include "selftest/SelfTest.h"

void addTaskChecks(SelfTest& test);
void addFileChecks(SelfTest& test);
void addRemoteChecks(SelfTest& test);
void addJobChecks(SelfTest& test);
void addSearchChecks(SelfTest& test);
void addArchiveChecks(SelfTest& test);
void addConnectionChecks(SelfTest& test);
void addPanelChecks(SelfTest& test);
void addWindowChecks(SelfTest& test);
void addBrowseChecks(SelfTest& test);

void addAllSelfChecks(SelfTest& test) {
    addTaskChecks(test);
    addFileChecks(test);
    addRemoteChecks(test);
    addJobChecks(test);
    addSearchChecks(test);
    addArchiveChecks(test);
    addConnectionChecks(test);
    addPanelChecks(test);
    addWindowChecks(test);
    addBrowseChecks(test);
}
