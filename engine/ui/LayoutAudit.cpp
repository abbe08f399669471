#include "engine/ui/LayoutAudit.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiSystem.h"

namespace bq {
namespace {

// Rounding of text blocks to whole pixels and anti-aliased edges: a pixel of slack either way.
constexpr float SLACK = 1.0f;
// A full-screen graphic at least this opaque hides what is drawn before it.
constexpr float HIDING_ALPHA = 0.5f;

struct Element {
  GameObject* object = nullptr;
  GameObject* control = nullptr;  // the control it belongs to (itself, for a control), or null
  Rect extent;
  const Text* label = nullptr;
};

// A mostly opaque panel or plate (a stretched image smaller than the screen): it hides the
// elements drawn before it where it lies over them.
struct Cover {
  GameObject* object = nullptr;
  Rect extent;
  std::size_t elementsBefore = 0;  // the elements drawn before it
};

float Overlap1D(float a, float aSize, float b, float bSize) { return std::min(a + aSize, b + bSize) - std::max(a, b); }

bool Overlaps(const Rect& a, const Rect& b) {
  return Overlap1D(a.x, a.width, b.x, b.width) > SLACK && Overlap1D(a.y, a.height, b.y, b.height) > SLACK;
}

bool CoversScreen(const Rect& rect, Vec2 screen) {
  return rect.x <= SLACK && rect.y <= SLACK && rect.x + rect.width >= screen.x - SLACK &&
         rect.y + rect.height >= screen.y - SLACK;
}

bool IsAncestorOrSelf(const GameObject& ancestor, const GameObject& object) {
  for (const Transform* at = &object.transform(); at != nullptr; at = at->parent()) {
    if (&at->gameObject() == &ancestor) return true;
  }
  return false;
}

GameObject* OwningControl(GameObject& object) {
  for (Transform* at = &object.transform(); at != nullptr; at = at->parent()) {
    for (auto& component : at->gameObject().components()) {
      if (component->IsDestroyed() || !component->enabled()) continue;
      if (dynamic_cast<Selectable*>(component.get()) != nullptr) return &at->gameObject();
    }
  }
  return nullptr;
}

class Walker {
 public:
  Walker(Vec2 screen, float density, std::vector<LayoutFault>& faults)
      : screen_(screen), density_(density), faults_(faults) {}

  void Walk(GameObject& object) {
    if (!object.activeSelf() || object.IsDestroyed()) return;
    for (auto& component : object.components()) {
      if (component->IsDestroyed()) continue;
      if (auto* canvas = dynamic_cast<Canvas*>(component.get()); canvas && !canvas->enabled()) return;
    }
    for (auto& component : object.components()) {
      if (component->IsDestroyed() || !component->enabled()) continue;
      if (auto* label = dynamic_cast<Text*>(component.get())) {
        AddLabel(*label);
      } else if (auto* graphic = dynamic_cast<Graphic*>(component.get())) {
        AddGraphic(*graphic);
      } else if (auto* control = dynamic_cast<Selectable*>(component.get())) {
        AddControl(*control);
      }
    }
    for (Transform* child : object.transform().children()) Walk(child->gameObject());
  }

  const std::vector<Element>& Elements() const { return elements_; }
  const std::vector<Cover>& Covers() const { return covers_; }

 private:
  void AddLabel(Text& label) {
    if (label.text().empty() || label.DrawColor().a <= 0.01f) return;
    label.Prepare(density_);
    Rect box = label.ScreenRect();
    Rect block = label.sprite().BlockRect();
    const TextLayout& layout = label.sprite().Layout();
    if (!label.clipToRect) {
      if (block.width > box.width + SLACK || block.height > box.height + SLACK) {
        Report(LayoutFault::Kind::TextCut, label, block, box);
      } else if (layout.splitsWord || layout.separatesNumber) {
        Report(LayoutFault::Kind::BadBreak, label, block, box);
      } else if (layout.wrapBreaks > 0 && IsOneLineBox(label, box)) {
        Report(LayoutFault::Kind::WrappedInOneLine, label, block, box);
      }
    }
    elements_.push_back(
        {&label.gameObject(), OwningControl(label.gameObject()), label.clipToRect ? box : block, &label});
  }

  // Whether the box is lower than two lines at the label's own size: laid out for one line, so a
  // text that wraps in it was squeezed (by auto-sizing) rather than given room.
  bool IsOneLineBox(const Text& label, const Rect& box) const {
    const TextLayout& layout = label.sprite().Layout();
    float used = label.sprite().UsedFontSize();
    if (used <= 0 || layout.pixelSize <= 0) return false;
    int preferredPixels = std::max(1, static_cast<int>(std::lround(layout.pixelSize * label.look.fontSize / used)));
    TextLayout twoLines = LayoutText("H\nH", label.look.bold, preferredPixels, 0, label.look.lineSpacing);
    return box.height * density_ < twoLines.height;
  }

  void AddGraphic(Graphic& graphic) {
    // A picture drawn with its aspect kept (an icon, a mark, the logo) is a thing placed on the
    // screen; stretched images are the faces and backgrounds things sit on.
    if (auto* image = dynamic_cast<UiImage*>(&graphic); image && image->sprite && image->preserveAspect) {
      if (image->DrawColor().a > 0.01f) {
        elements_.push_back({&image->gameObject(), OwningControl(image->gameObject()), image->DrawRect(), nullptr});
      }
      return;
    }
    bool fullScreen = CoversScreen(graphic.ScreenRect(), screen_);
    if (!fullScreen && graphic.DrawColor().a >= HIDING_ALPHA) {
      covers_.push_back({&graphic.gameObject(), graphic.ScreenRect(), elements_.size()});
    }
    if (!graphic.raycastTarget || !fullScreen) return;
    // A shade: what lies under it is out of sight (and out of reach).
    if (graphic.DrawColor().a >= HIDING_ALPHA) {
      elements_.clear();
      covers_.clear();
    }
  }

  void AddControl(Selectable& control) {
    auto* rect = control.gameObject().GetComponent<RectTransform>();
    if (rect == nullptr) return;
    Rect extent = rect->ScreenRect();
    // A control over the whole screen is a backdrop that takes taps, not a thing placed among others.
    if (CoversScreen(extent, screen_)) return;
    elements_.push_back({&control.gameObject(), &control.gameObject(), extent, nullptr});
  }

  void Report(LayoutFault::Kind kind, const Text& label, Rect block, Rect box) {
    LayoutFault fault;
    fault.kind = kind;
    fault.element = ObjectPath(label.gameObject());
    fault.text = label.text();
    fault.extent = block;
    fault.otherExtent = box;
    faults_.push_back(std::move(fault));
  }

  Vec2 screen_;
  float density_;
  std::vector<LayoutFault>& faults_;
  std::vector<Element> elements_;
  std::vector<Cover> covers_;
};

bool PartsOfOne(const Element& a, const Element& b) {
  if (IsAncestorOrSelf(*a.object, *b.object) || IsAncestorOrSelf(*b.object, *a.object)) return true;
  return a.control != nullptr && a.control == b.control;
}

std::string RectText(const Rect& rect) {
  return fmt::format("[x {:.0f}..{:.0f}, y {:.0f}..{:.0f}]", rect.x, rect.x + rect.width, rect.y, rect.y + rect.height);
}

// A label's text on one line, shortened: enough to find it.
std::string Quoted(const std::string& text) {
  if (text.empty()) return {};
  constexpr std::size_t SHOWN = 48;
  std::string line;
  for (char c : text) line += c == '\n' ? ' ' : c;
  if (line.size() > SHOWN) {
    std::size_t cut = SHOWN;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;  // not inside a UTF-8 sequence
    line = line.substr(0, cut) + "...";
  }
  return " \"" + line + "\"";
}

}  // namespace

std::string ObjectPath(const GameObject& object) {
  std::string path = object.name();
  for (const Transform* up = object.transform().parent(); up != nullptr; up = up->parent()) {
    path = up->gameObject().name() + "/" + path;
  }
  return path;
}

std::string LayoutFault::Describe() const {
  std::string quoted = Quoted(text);
  switch (kind) {
    case Kind::TextCut:
      return fmt::format("{}{}: text {} does not fit its box {}", element, quoted, RectText(extent),
                         RectText(otherExtent));
    case Kind::BadBreak:
      return fmt::format("{}{}: a word is broken, or a number parted from its word, to fit its box {}", element, quoted,
                         RectText(otherExtent));
    case Kind::WrappedInOneLine:
      return fmt::format("{}{}: wraps in a box made for one line {}", element, quoted, RectText(otherExtent));
    case Kind::Overlap:
      return fmt::format("{}{} {} overlaps {} {}", element, quoted, RectText(extent), other, RectText(otherExtent));
    case Kind::InKeptClear:
      return fmt::format("{}{} {} reaches into the {} {}", element, quoted, RectText(extent), other,
                         RectText(otherExtent));
  }
  return element;
}

std::vector<LayoutFault> AuditLayout(World& world, const std::vector<KeptClearArea>& keptClear) {
  std::vector<Canvas*> roots;
  for (Canvas* canvas : world.FindObjectsOfType<Canvas>()) {
    if (canvas->enabled() && canvas->IsRootCanvas() && canvas->gameObject().activeInHierarchy())
      roots.push_back(canvas);
  }
  std::stable_sort(roots.begin(), roots.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  float density = 1;
  if (auto* ui = world.TryGet<UiSystem>()) density = ui->TextDensity();

  std::vector<LayoutFault> faults;
  // One walk over every canvas: a shade on a higher canvas hides the lower canvases too.
  Walker walker(UiScreenSize(world), density, faults);
  for (Canvas* canvas : roots) walker.Walk(canvas->gameObject());

  const std::vector<Element>& elements = walker.Elements();
  auto textOf = [](const Element& element) { return element.label ? element.label->text() : std::string(); };
  for (std::size_t first = 0; first < elements.size(); ++first) {
    const Element& a = elements[first];
    for (std::size_t second = first + 1; second < elements.size(); ++second) {
      const Element& b = elements[second];
      if (PartsOfOne(a, b) || !Overlaps(a.extent, b.extent)) continue;
      std::string otherText = Quoted(textOf(b));
      faults.push_back({LayoutFault::Kind::Overlap, ObjectPath(*a.object), ObjectPath(*b.object) + otherText, textOf(a),
                        a.extent, b.extent});
    }
    for (const KeptClearArea& area : keptClear) {
      if (!Overlaps(a.extent, area.screenRect)) continue;
      faults.push_back(
          {LayoutFault::Kind::InKeptClear, ObjectPath(*a.object), area.name, textOf(a), a.extent, area.screenRect});
    }
  }
  for (const Cover& cover : walker.Covers()) {
    for (std::size_t index = 0; index < cover.elementsBefore; ++index) {
      const Element& under = elements[index];
      if (IsAncestorOrSelf(*cover.object, *under.object) || IsAncestorOrSelf(*under.object, *cover.object)) continue;
      if (!Overlaps(under.extent, cover.extent)) continue;
      faults.push_back({LayoutFault::Kind::Overlap, ObjectPath(*under.object),
                        ObjectPath(*cover.object) + " (drawn over it)", textOf(under), under.extent, cover.extent});
    }
  }
  return faults;
}

}  // namespace bq
