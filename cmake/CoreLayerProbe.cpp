// Must fail to compile: core code may not reach Qt Gui or Widgets.
#include <QtWidgets/QWidget>
int coreLayerProbe() {
    return 0;
}
