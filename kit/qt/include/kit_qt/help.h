// The Qt help window's own texts: its caption, the sentence it shows for a topic that has
// no page and the caption of its close button. A program names the string table of its language file (the kit's default storage
// when the help opens) and the two items, so they follow the language it has loaded.
#pragma once

namespace kit::qt {

void SetHelpTexts(const char* table, int captionItem, int noTopicItem, int closeItem);

}  // namespace kit::qt
