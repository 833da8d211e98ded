// The toolkit layer: the wrapped widget classes with their signals, the input blocking and
// the background task runner. Panels include this header (or the single class headers).
//
// Naming: each wrapped class carries the toolkit class's name with "Orx_" in place of
// "Fl_" (Fl_Value_Input -> Orx_Value_Input, Fl_Double_Window -> Orx_Double_Window) and
// derives from it, so everything of the toolkit class stays available. Panels and windows
// use the wrapped classes only; a bare toolkit class is used only where no wrapped one
// exists. The toolkit's value setters, callbacks and handlers are not virtual, so the
// signals, the change mark and the input-blocking test work only through the wrapped
// classes: call value(...), callback(...) and do_callback() through a wrapped pointer.
//
// Added to every wrapped widget (orx::Wrapped): sigc::trackable; `modal_root`, which marks
// the top widget of a panel for the input blocking (inputBlocking.h); and the pack layout
// (PackLayout.h): showing, hiding or deleting a wrapped widget re-packs its packing parents,
// and every wrapped group (windows, tabs, scroll areas and tiles too) has `direction`,
// `start_margin`, `end_margin`, `spacing` and layout(). Wrapped windows drop their offscreen
// bitmap on every resize; light, check and round buttons fit their width to their label;
// menus act on shortcuts of shown, active entries only. The change mark is the flag
// USERFLAG1 (changeMark.h). The signals, all taking the emitting widget:
//   buttons   signal_clicked (guarded), signal_value_changed (unguarded)
//   inputs    signal_changed (guarded, after the callback)
//   menus     signal_popup (choice), signal_picked (guarded)
//   valuators signal_changed (guarded, before the callback)
//   windows   signal_close (guarded, Fl_Window*), signal_activate (unguarded, Fl_Window*)
//   tabs      signal_tab_changed (guarded, after the callback)
//
// Which wrapped classes ask the input-blocking test before an event: boxes, buttons,
// inputs, choices, menu bars, valuators, tabs, tiles, text displays and Orx_Widget (the
// base of the system's own interactive widgets). Groups, windows, scroll areas and menu
// buttons do not; a group's children decide for themselves.
#pragma once

#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Counter.h"
#include "toolkit/Orx_Double_Window.h"
#include "toolkit/Orx_Group.h"
#include "toolkit/Orx_Input.h"
#include "toolkit/Orx_Int_Input.h"
#include "toolkit/Orx_Light_Button.h"
#include "toolkit/Orx_Menu_Bar.h"
#include "toolkit/Orx_Menu_Button.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/Orx_Repeat_Button.h"
#include "toolkit/Orx_Return_Button.h"
#include "toolkit/Orx_Round_Button.h"
#include "toolkit/Orx_Scroll.h"
#include "toolkit/Orx_Scrollbar.h"
#include "toolkit/Orx_Slider.h"
#include "toolkit/Orx_Tabs.h"
#include "toolkit/Orx_Text_Display.h"
#include "toolkit/Orx_Tile.h"
#include "toolkit/Orx_Toggle_Button.h"
#include "toolkit/Orx_Value_Input.h"
#include "toolkit/Orx_Value_Output.h"
#include "toolkit/Orx_Widget.h"
#include "toolkit/Orx_Window.h"
#include "toolkit/backgroundTask.h"
#include "toolkit/changeMark.h"
#include "toolkit/inputBlocking.h"
