// Where the items of a dialog stand, in dialog units; both backends lay dialogs out this way.
#include <algorithm>

#include "platform/kit_backend.h"

namespace platform {
namespace {

constexpr double kMargin = 7;
constexpr double kGap = 3;
constexpr double kButtonGap = 4;

bool is_button(int kind) { return kind == kItemOk || kind == kItemCancel || kind == kItemYes || kind == kItemNo || kind == kItemButton; }

std::string button_caption(const DialogItem& item) {
  if (!item.caption.empty()) return item.caption;
  switch (item.kind) {
    case kItemOk: return "OK";
    case kItemCancel: return "Cancel";
    case kItemYes: return "Yes";
    case kItemNo: return "No";
    default: return "Button";
  }
}

double longest(const std::vector<std::string>& texts,
               const std::function<double(const std::string&)>& text_units) {
  double width = 0;
  for (const std::string& t : texts) width = std::max(width, text_units(t));
  return width;
}

double natural_height(const DialogItem& item) {
  switch (item.kind) {
    case kItemLabel: return 8;
    case kItemEdit:
    case kItemCombo: return 12;
    case kItemCheck:
    case kItemRadio: return 10;
    case kItemList: return 8 * double(std::clamp<std::size_t>(item.choices.size(), 3, 8)) + 4;
    default: return 14;
  }
}

// The width an item needs for its text; 0 for an edit field, which takes what the layout gives.
double natural_width(const DialogItem& item,
                     const std::function<double(const std::string&)>& text_units) {
  switch (item.kind) {
    case kItemLabel: return text_units(item.caption) + 4;
    case kItemEdit: return 0;
    case kItemCheck:
    case kItemRadio: return text_units(item.caption) + 16;
    case kItemList: return std::max(60.0, longest(item.choices, text_units) + 24);
    case kItemCombo: return std::max(50.0, longest(item.choices, text_units) + 24);
    default: return std::max(50.0, text_units(button_caption(item)) + 12);
  }
}

}  // namespace

DialogLayout layout_dialog(const Dialog& dialog, int width, int height,
                           const std::function<double(const std::string&)>& text_units) {
  DialogLayout layout;
  layout.items.resize(dialog.size());
  const bool placed = std::any_of(dialog.begin(), dialog.end(),
                                  [](const DialogItem& item) { return item.x >= 0 || item.y >= 0; });
  auto size_of = [&](const DialogItem& item, double stretch) {
    ItemBox box;
    box.width = item.width >= 0 ? item.width : natural_width(item, text_units);
    if (box.width <= 0) box.width = stretch;
    box.height = item.height >= 0 ? item.height : natural_height(item);
    return box;
  };
  if (placed) {
    // Every item where it says; an item without y below all items before it, an item without x at
    // the left margin, and a run of buttons without a place in one row.
    double lowest = kMargin - kGap;
    const ItemBox* previous_button = nullptr;
    for (std::size_t i = 0; i < dialog.size(); ++i) {
      const DialogItem& item = dialog[i];
      ItemBox box = size_of(item, 80);
      const bool free_button = is_button(item.kind) && item.x < 0 && item.y < 0;
      if (free_button && previous_button) {
        box.x = previous_button->x + previous_button->width + kButtonGap;
        box.y = previous_button->y;
      } else {
        box.x = item.x >= 0 ? item.x : kMargin;
        box.y = item.y >= 0 ? item.y : lowest + kGap;
      }
      layout.items[i] = box;
      previous_button = free_button ? &layout.items[i] : nullptr;
      lowest = std::max(lowest, box.y + box.height);
    }
  } else {
    // One below the other in the order given, the buttons in one row below them.
    double content = std::max(0.0, double(width) - 2 * kMargin);
    for (const DialogItem& item : dialog)
      if (!is_button(item.kind)) content = std::max(content, size_of(item, 0).width);
    double buttons = 0;
    for (const DialogItem& item : dialog)
      if (is_button(item.kind)) buttons += size_of(item, 0).width + kButtonGap;
    content = std::max({content, buttons - kButtonGap, 120.0});
    double y = kMargin;
    for (std::size_t i = 0; i < dialog.size(); ++i) {
      if (is_button(dialog[i].kind)) continue;
      ItemBox box = size_of(dialog[i], content);
      box.x = kMargin;
      box.y = y;
      y += box.height + kGap;
      layout.items[i] = box;
    }
    y += kMargin - kGap;
    double x = kMargin;
    for (std::size_t i = 0; i < dialog.size(); ++i) {
      if (!is_button(dialog[i].kind)) continue;
      ItemBox box = size_of(dialog[i], 50);
      box.x = x;
      box.y = y;
      x += box.width + kButtonGap;
      layout.items[i] = box;
    }
  }
  for (const ItemBox& box : layout.items) {
    layout.width = std::max(layout.width, box.x + box.width + kMargin);
    layout.height = std::max(layout.height, box.y + box.height + kMargin);
  }
  layout.width = std::max(layout.width, double(width));
  layout.height = std::max(layout.height, double(height));
  return layout;
}

Font dialog_font() { return Font{"sans-serif", 9, false, false, 0}; }

double dialog_text_units(const std::string& text) {
  // A dialog unit across is a quarter of the font's mean character width.
  static const double mean = measure_text(dialog_font(), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz").width / 52;
  return measure_text(dialog_font(), text).width * 4 / std::max(1.0, mean);
}

}  // namespace platform
