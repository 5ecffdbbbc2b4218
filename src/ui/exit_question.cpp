// The exit question.
#include "ui/exit_question.h"

#include <string>

#include "edit/autosave_writer.h"
#include "ui/app_context.h"
#include "ui/prompts.h"

namespace sonimox {

bool ConfirmExit(AppContext& ctx, QWidget* parent) {
  const std::string unsaved = UnsavedChangesText(ctx.session.door);
  const std::string question = "Are you sure you want to exit?";
  // With unsaved changes, their text comes first and the question follows on its own line; without
  // any, the question is asked alone, in a warning box.
  return ctx.prompts->AskYesNo(
      parent,
      {kConfirmCaption, unsaved.empty() ? question : unsaved + "\n" + question, MessageIcon::warning});
}

}  // namespace sonimox
