// The whole kit, with the UIW_ names that window code uses.
#pragma once
#include "kit/controls.h"
#include "kit/event.h"
#include "kit/manager.h"
#include "kit/object.h"
#include "kit/services.h"
#include "kit/storage.h"

using UI_EVENT = kit::UIEvent;
using EVENT_TYPE = kit::EventCode;
using UI_WINDOW_OBJECT = kit::Object;
using UIW_WINDOW = kit::Window;
using UIW_BORDER = kit::Border;
using UIW_TITLE = kit::Title;
using UIW_PROMPT = kit::Prompt;
using UIW_STRING = kit::String;
using UIW_TEXT = kit::Text;
using UIW_INTEGER = kit::Integer;
using UIW_DATE = kit::Date;
using UIW_TIME = kit::Time;
using UIW_IMAGE = kit::Image;
using UIW_ICON = kit::Image;
using UIW_BUTTON = kit::Button;
using UIW_GROUP = kit::Group;
using UIW_SCROLL_BAR = kit::ScrollBar;
using UIW_COMBO_BOX = kit::ComboBox;
using UIW_VT_LIST = kit::VtList;
using UIW_SPIN_CONTROL = kit::SpinControl;
using UIW_NOTEBOOK = kit::Notebook;
using UIW_TABLE = kit::Table;
using UIW_TABLE_RECORD = kit::TableRecord;
using UIW_TABLE_HEADER = kit::TableHeader;
using UIW_STATUS_BAR = kit::StatusBar;
using UIW_TOOL_BAR = kit::ToolBar;
using UIW_PULL_DOWN_MENU = kit::Menu;
using UIW_PULL_DOWN_ITEM = kit::MenuItem;
using UIW_POP_UP_MENU = kit::Menu;
using UIW_POP_UP_ITEM = kit::MenuItem;
using UIW_TIMER = kit::Timer;
using UI_EVENT_MANAGER = kit::EventManager;
using UI_WINDOW_MANAGER = kit::WindowManager;
using UI_ERROR_SYSTEM = kit::ErrorSystem;
using UI_STORAGE = kit::Storage;
using UI_STRING_TABLE = kit::StringTable;
