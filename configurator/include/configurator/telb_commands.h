// The port dialog and the phone-book commands of the main menu (10530, 10320, 10330, 10171),
// the two speed-dial jobs, and what the common dialogs need from this program.
#pragma once

void RegisterTelbCommands();
