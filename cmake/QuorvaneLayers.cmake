# The folders of src/, lowest layer first. A folder includes headers of its
# own and of the folders before it, never of one after it. Whatever lies in a
# ui/ subfolder builds into quorvane_ui, everything else into quorvane_core;
# only ui/ folders and the executable's entry point include a ui/ header.
# The build adds the folders in this order, and the layering tests check it.
set(QUORVANE_LAYERS base tasks platform files settings jobs checksums rename attributes archives search servers sync panels preview
    window menubar selftest app)
# The executable's main(): above every layer, neither core nor ui.
set(QUORVANE_ENTRY_POINT app/main.cpp)
