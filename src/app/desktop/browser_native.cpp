/*
 * Supplies the desktop's GLSL version line; the remaining hooks do nothing or answer false.
 */
#include "app/desktop/browser.h"

namespace cb::desktop::browser {

std::string_view ShaderPrelude() { return "#version 330 core\n"; }

void AfterFrame(World&) {}

bool PageSize(int&, int&) { return false; }

bool TouchFirst() { return false; }

void NoteOptionsOpen(bool) {}

}  // namespace cb::desktop::browser
