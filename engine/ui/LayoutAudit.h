#pragma once
// LayoutAudit: finds what a player would see wrong in the UI as it stands now: a label whose text
// does not fit its rectangle (cut off, kept inside only by breaking a word or parting a number
// from its word, or squeezed onto two lines in a box made for one), two visible labels
// or controls on top of each other, and a label or control in an area that something outside the
// toolkit covers (the ad banner's strip).
//
// What counts as visible follows the drawing: root canvases in their draw order, within a canvas
// its objects depth-first. A graphic that catches the pointer over the whole screen and is mostly
// opaque (a dialog's shade) hides everything drawn before it; a translucent one (a backdrop that
// takes taps) lets it show through and is itself no element. A mostly opaque panel smaller than
// the screen covers the elements drawn before it that it lies over (a dialog over a badge). A label's extent is the
// block of its laid-out text, not its rectangle; a control's is its rectangle; a picture drawn with its aspect kept (an
// icon, a mark) is an element too, stretched images are backgrounds. Parts of one control (its caption or icon, a
// field's text and placeholder) do not overlap each other or the control.
//
// Main thread; lays texts out (Text::Prepare) but draws nothing.
#include <string>
#include <vector>

#include "engine/Math.h"

namespace bq {

class World;
class GameObject;

struct LayoutFault {
  enum class Kind {
    TextCut,           // the laid-out text is wider or taller than the label's rectangle
    BadBreak,          // the text fits only by breaking a word inside, or a number away from its word
    WrappedInOneLine,  // the box holds one line at the label's size, and the text wraps in it
    Overlap,           // two visible elements cover each other
    InKeptClear,       // an element reaches into an area kept clear
  };
  Kind kind = Kind::TextCut;
  std::string element;  // the element's object path, canvas first
  std::string other;    // the other element (Overlap) or the area's name (InKeptClear)
  std::string text;     // the label's text, for labels
  Rect extent;
  Rect otherExtent;

  std::string Describe() const;
};

struct KeptClearArea {
  std::string name;
  Rect screenRect;  // screen pixels, origin bottom-left
};

std::vector<LayoutFault> AuditLayout(World& world, const std::vector<KeptClearArea>& keptClear = {});

// The path of an object in the hierarchy ("HomeCanvas/settingsScreen/SettingsPanel").
std::string ObjectPath(const GameObject& object);

}  // namespace bq
