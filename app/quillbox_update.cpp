// The update commands of the main window: the check at start-up and on request.
#include "quillbox.h"

void Quillbox::Update() {}
void Quillbox::DoUpdate(bool) {}
void Quillbox::UpdateEnd() {}
