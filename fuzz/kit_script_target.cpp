// A window kit script (KIT_SCRIPT): read and checked as at a program's start, then its answers
// and events taken by the questions and the event loop of a window.
#include <cstdlib>

#include "fuzz/fuzz_target.h"
#include "platform/fatal.h"
#include "platform/kit.h"
#include "platform/system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::enter_scratch_folder();
  fuzzing::write_input_file("answers", fuzzing::input_text(data, size));
  ::setenv("KIT_SCRIPT", (platform::current_folder() + "answers").c_str(), 1);
  platform::use_headless_backend();
  platform::set_scroll_echo(false);
  try {
    platform::load_kit_script();
    platform::WindowOptions options;
    options.title = "Plot";
    options.scroll_text = true;
    const platform::Window window = platform::create_window(options);
    platform::CAPTURE_MOUSE_EVENTS(window, [](platform::Window, const platform::MouseEvent&) {}, 39424);
    // The questions in the order a script most often answers them, then the events.
    platform::message_box("Continue refinement ?", "Question", platform::kStyleYesNo);
    platform::Dialog dialog;
    platform::SET_DIALOG_ITEM(dialog, 1, platform::kItemLabel, "Continue with the same data?");
    platform::SET_DIALOG_ITEM(dialog, 2, platform::kItemEdit, "", "25");
    platform::SET_DIALOG_ITEM(dialog, 3, platform::kItemOk, "Ok");
    platform::SET_DIALOG_ITEM(dialog, 4, platform::kItemCancel, "Cancel");
    platform::DIALOG_BOX(dialog, "Limits");
    platform::choose_colour(platform::kBlack, "Colour");
    if (platform::pending_script_entries() > 0) platform::READ_SCROLL_LINE(window);  // not stdin
    platform::run_event_loop(window);
  } catch (const platform::FatalStop&) {
  }
  return 0;
}
