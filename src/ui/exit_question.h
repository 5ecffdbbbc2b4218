// The question before the program ends: "Are you sure you want to exit?", naming unsaved changes.
#pragma once

class QWidget;

namespace sonimox {

struct AppContext;

// Asks on `parent` whether the program may end; with unsaved changes the question names them (they
// are lost with a confirmed exit). Returns true to end.
bool ConfirmExit(AppContext& ctx, QWidget* parent);

}  // namespace sonimox
