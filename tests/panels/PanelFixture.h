#pragma once

#include "PanelControllerFixture.h"
#include "Printers.h"

#include "panels/ui/PanelView.h"

#include <memory>

// A shown panel: the controller of PanelControllerTest in its widgets,
// driven with real key and mouse events.
class PanelTest : public PanelControllerTest {
protected:
    void close() override;
    void openAtCursor() override;
    // A key press in the panel's table.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    std::unique_ptr<PanelView> view;

private:
    PanelController* makePanel(const QString& id) override;
};
