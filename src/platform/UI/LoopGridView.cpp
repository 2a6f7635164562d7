/*
 * Shows a grid of many items with live objects only for the cells in or next to the scroll view's
 * viewport. The content rectangle is sized for the whole grid, the viewport is mapped into the
 * content's space to find a range of rows and columns, items outside it go back to a pool, and the
 * provider is asked for each missing one. Providers get their objects from NewListViewItem, which
 * reuses pooled items before it creates new ones. InitGridView must run first, since updates do
 * nothing until then. After that, scroll events and LateUpdate both lead to UpdateShownItems,
 * where the shown map, keyed by item index, is brought up to date.
 */
#include "platform/UI/LoopGridView.h"

#include <algorithm>
#include <cmath>

#include "platform/Debug.h"
#include "platform/TextFormat.h"
#include "platform/UI/ScrollRect.h"

namespace Engine::UI {

// ---------------------------------------------------------------- LoopGridViewItem

LoopGridView* LoopGridViewItem::ParentGridView() const {
    return parent_.Get().get();
}

RectTransform& LoopGridViewItem::CachedRectTransform() const {
    return RectTransform::Ensure(gameObject());
}

// ---------------------------------------------------------------- LoopGridView

ScrollRect* LoopGridView::scrollRect() const {
    return GetComponent<ScrollRect>().get();
}

RectTransform* LoopGridView::content() const {
    auto* scroll = scrollRect();
    return scroll ? scroll->content() : nullptr;
}

// Registers a template under the name of its root object, the name NewListViewItem must be given.
// A source holds either a prefab or a factory, so setting one clears the other. The first name
// registered is also the one EnsureItemSize measures.
void LoopGridView::AddItemPrefab(std::shared_ptr<const Prefab> prefab) {
    if (!prefab || prefab->objectCount() == 0) return;
    const std::string name = prefab->root().name;
    if (firstSource_.empty()) firstSource_ = name;
    Source& s = sources_[name];
    s.prefab = std::move(prefab);
    s.factory = nullptr;
}

void LoopGridView::AddItemFactory(std::string name, ItemFactory factory) {
    if (firstSource_.empty()) firstSource_ = name;
    Source& s = sources_[name];
    s.factory = std::move(factory);
    s.prefab = nullptr;
}

// May be called again: shown items are recycled first, so the new provider fills every visible
// cell. The later steps depend on their order, because the content size needs the item size, and
// moving to the start needs the content size.
void LoopGridView::InitGridView(int itemTotalCount, ItemProvider onGetItemByRowColumn) {
    RecycleAll();
    provider_ = std::move(onGetItemByRowColumn);
    itemTotalCount_ = std::max(0, itemTotalCount);
    initialized_ = true;
    // A listener id of 0 means not registered, which keeps a second call from adding a second
    // listener.
    if (auto* scroll = scrollRect(); scroll && scrollListener_ == 0) {
        // The scroll view holds the callback, so it captures a weak pointer; a strong one would
        // let the listener keep the grid alive.
        std::weak_ptr<LoopGridView> weak = self<LoopGridView>();
        scrollListener_ = scroll->onValueChanged().AddListener([weak](Vector2) {
            if (auto grid = weak.lock(); grid && !grid->IsDestroyed()) grid->UpdateShownItems();
        });
    }
    EnsureItemSize();
    UpdateContentSize();
    MoveToStart();
    UpdateShownItems();
}

LoopGridViewItem* LoopGridView::NewListViewItem(std::string_view itemPrefabName) {
    auto it = sources_.find(itemPrefabName);
    if (it == sources_.end()) {
        // Scene objects cannot be copied, so an item template must be an asset or a factory.
        RectTransform* c = content();
        const bool child = c && c->transform().Find(itemPrefabName) != nullptr;
        Debug::LogError(Format("LoopGridView {0}: no item template named \"{1}\"{2}",
                               gameObject().name(), itemPrefabName,
                               child ? " (a child of the content is not a template: list the "
                                       "template asset in itemPrefabs)"
                                     : ""));
        return nullptr;
    }
    Source& source = it->second;
    // Pool entries can outlive their objects, so empty ones are dropped until a usable item turns
    // up. Recycle deactivated the item, hence the SetActive.
    while (!source.pool.empty()) {
        auto item = source.pool.back().Get();
        source.pool.pop_back();
        if (!item) continue;
        item->gameObject().SetActive(true);
        return item.get();
    }
    RectTransform* parent = content();
    if (!parent) {
        Debug::LogError(
            Format("LoopGridView {0}: the scroll view has no content", gameObject().name()));
        return nullptr;
    }
    std::shared_ptr<GameObject> go;
    if (source.prefab)
        go = source.prefab->Instantiate(&parent->transform());
    else if (source.factory)
        go = source.factory(parent->transform());
    if (!go) return nullptr;
    // A factory is free to build its object elsewhere, but Place computes positions relative to
    // the content, so the object must be its direct child.
    if (go->transform().parent() != &parent->transform())
        go->transform().SetParent(&parent->transform(), false);
    if (!go->activeSelf()) go->SetActive(true);
    auto item = go->GetComponent<LoopGridViewItem>();
    if (!item) item = go->AddComponent<LoopGridViewItem>();
    // Recycle uses this name to find the pool the item returns to.
    item->itemPrefabName_ = std::string(itemPrefabName);
    item->parent_ = self<LoopGridView>();
    RectTransform::Ensure(*go);
    ++createdCount_;
    return item.get();
}

// Items whose index is still below the new count stay as they are and the provider is not asked
// for them again; RefreshAllShownItem does that. A negative count is taken as 0.
void LoopGridView::SetListItemCount(int count, bool resetPos) {
    itemTotalCount_ = std::max(0, count);
    for (auto it = shown_.begin(); it != shown_.end();) {
        if (it->first >= itemTotalCount_) {
            Recycle(it->second);
            it = shown_.erase(it);
        } else {
            ++it;
        }
    }
    if (!initialized_) return;
    UpdateContentSize();
    if (resetPos) MoveToStart();
    UpdateShownItems();
}

// Emptying the shown map makes every visible cell count as missing, so the provider runs again for
// each. Use it when the data behind the items changed.
void LoopGridView::RefreshAllShownItem() {
    RecycleAll();
    UpdateShownItems();
}

// Null when the index is not shown at the moment, or when its object was destroyed and the next
// update has yet to drop it.
LoopGridViewItem* LoopGridView::GetShownItemByItemIndex(int itemIndex) const {
    auto it = shown_.find(itemIndex);
    if (it == shown_.end() || it->second->IsDestroyed()) return nullptr;
    return it->second.get();
}

// The free dimension is the item count divided by the fixed count, rounded up: 10 items in 3 fixed
// columns give (10 + 2) / 3 = 4 rows, the last one partly filled. The fixed count is a divisor
// here and in CellOf, so it must not be 0.
int LoopGridView::RowCount() const {
    if (gridFixedType_ == GridFixedType::RowCountFixed) return fixedCount_;
    return (itemTotalCount_ + fixedCount_ - 1) / fixedCount_;
}

int LoopGridView::ColumnCount() const {
    if (gridFixedType_ == GridFixedType::ColumnCountFixed) return fixedCount_;
    return (itemTotalCount_ + fixedCount_ - 1) / fixedCount_;
}

// Items fill along the fixed dimension first. With 3 fixed columns, row 2 and column 1 is index 7;
// with 3 fixed rows the same cell is index 5. CellOf is the inverse, and the two must change
// together.
int LoopGridView::IndexOf(int row, int column) const {
    return gridFixedType_ == GridFixedType::ColumnCountFixed ? row * fixedCount_ + column
                                                             : column * fixedCount_ + row;
}

void LoopGridView::CellOf(int index, int& row, int& column) const {
    if (gridFixedType_ == GridFixedType::ColumnCountFixed) {
        row = index / fixedCount_;
        column = index % fixedCount_;
    } else {
        column = index / fixedCount_;
        row = index % fixedCount_;
    }
}

// Fills in only those item dimensions that are not positive, by measuring an item made from the
// first source. The sample is then recycled, so the first cell that asks for that template can
// reuse it.
void LoopGridView::EnsureItemSize() {
    if ((itemSize_.x > 0 && itemSize_.y > 0) || firstSource_.empty()) return;
    LoopGridViewItem* sample = NewListViewItem(firstSource_);
    if (!sample) return;
    auto keep = sample->self<LoopGridViewItem>();
    const Rect r = keep->CachedRectTransform().rect();
    if (itemSize_.x <= 0) itemSize_.x = r.width;
    if (itemSize_.y <= 0) itemSize_.y = r.height;
    Recycle(keep);
}

// A line of n cells has n - 1 gaps: 3 columns of 100 with gaps of 10 and padding of 20 on both
// sides need 20 + 20 + 300 + 20 = 360. Sizes are set only when they differ, as this runs on every
// update.
void LoopGridView::UpdateContentSize() {
    RectTransform* c = content();
    if (!c) return;
    const int rows = RowCount(), columns = ColumnCount();
    const float width = padding_.left + padding_.right + columns * itemSize_.x +
                        std::max(0, columns - 1) * itemPadding_.x;
    const float height = padding_.top + padding_.bottom + rows * itemSize_.y +
                         std::max(0, rows - 1) * itemPadding_.y;
    const Rect r = c->rect();
    if (r.width != width) c->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, width);
    if (r.height != height) c->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, height);
}

// Gives the viewport's bounds in the content's local space, the space of content()->rect(). All
// four corners are taken into the minimum and maximum, so the result is a bounding box even if the
// two rectangles are turned against each other. Returns false, with the outputs untouched, if
// either rectangle is absent.
bool LoopGridView::ViewInContent(Vector2& min, Vector2& max) const {
    auto* scroll = scrollRect();
    RectTransform* c = content();
    RectTransform* view = scroll ? scroll->viewRect() : nullptr;
    if (!c || !view) return false;
    Vector3 corners[4];
    view->GetWorldCorners(corners);
    const Transform& ct = c->transform();
    for (int i = 0; i < 4; ++i) {
        const Vector3 p = ct.InverseTransformPoint(corners[i]);
        if (i == 0) {
            min = max = p;
            continue;
        }
        min = {std::min(min.x, p.x), std::min(min.y, p.y)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y)};
    }
    return true;
}

// Divides distances from the content's top left by the cell stride, then widens the range by one
// cell on each side so neighbours exist before they scroll in. With a stride of 110 and left
// padding of 20, a view from 250 to 570 covers columns 2 to 5 and yields 1 to 6, before clamping
// to the grid.
LoopGridView::Range LoopGridView::VisibleRange() const {
    Range range;
    const float cellW = itemSize_.x + itemPadding_.x;
    const float cellH = itemSize_.y + itemPadding_.y;
    Vector2 vmin, vmax;
    if (itemTotalCount_ == 0 || cellW <= 0 || cellH <= 0 || !ViewInContent(vmin, vmax))
        return range;
    const Rect cr = content()->rect();
    auto cell = [](float distance, float pad, float size) {
        return static_cast<int>(std::floor((distance - pad) / size));
    };
    range.columnMin = cell(vmin.x - cr.xMin(), padding_.left, cellW) - 1;
    range.columnMax = cell(vmax.x - cr.xMin(), padding_.left, cellW) + 1;
    // Rows count downwards while y grows upwards, so the view's top edge gives the first row and
    // its bottom edge the last.
    range.rowMin = cell(cr.yMax() - vmax.y, padding_.top, cellH) - 1;
    range.rowMax = cell(cr.yMax() - vmin.y, padding_.top, cellH) + 1;
    range.columnMin = std::max(range.columnMin, 0);
    range.columnMax = std::min(range.columnMax, ColumnCount() - 1);
    range.rowMin = std::max(range.rowMin, 0);
    range.rowMax = std::min(range.rowMax, RowCount() - 1);
    return range;
}

void LoopGridView::Place(LoopGridViewItem& item) const {
    RectTransform& rt = item.CachedRectTransform();
    const Vector2 topLeft{0, 1};
    if (!(rt.anchorMin() == topLeft) || !(rt.anchorMax() == topLeft)) {
        // Moving the anchors can change the size of a stretched rectangle, so the size is read
        // first. Once both anchors coincide, the size delta is the size itself, and writing it
        // back restores it.
        const Rect before = rt.rect();
        rt.SetAnchorMin(topLeft);
        rt.SetAnchorMax(topLeft);
        rt.SetSizeDelta({before.width, before.height});
    }
    const Rect r = rt.rect();
    const Vector2 pivot = rt.pivot();
    const float x = padding_.left + item.column_ * (itemSize_.x + itemPadding_.x);
    const float y = padding_.top + item.row_ * (itemSize_.y + itemPadding_.y);
    // The anchored position locates the pivot, not the corner, and y is negative below the top
    // anchor. A 100 by 100 item with a centred pivot whose cell starts at x 220 and y 110 goes to
    // (270, -160).
    const Vector2 position{x + pivot.x * r.width, -(y + (1 - pivot.y) * r.height)};
    if (!(rt.anchoredPosition() == position)) rt.SetAnchoredPosition(position);
}

void LoopGridView::UpdateShownItems() {
    // The flag stops re-entry: a provider or a scroll event raised during the update may call back
    // here while the shown map is being worked on.
    if (!initialized_ || updating_ || !content()) return;
    auto keep = self<LoopGridView>();  // the callback may unload our scene
    updating_ = true;
    UpdateContentSize();
    const Range range = VisibleRange();
    for (auto it = shown_.begin(); it != shown_.end();) {
        const auto& item = it->second;
        const bool inside = item->row_ >= range.rowMin && item->row_ <= range.rowMax &&
                            item->column_ >= range.columnMin && item->column_ <= range.columnMax &&
                            it->first < itemTotalCount_;
        if (item->IsDestroyed() || !inside) {
            Recycle(item);
            it = shown_.erase(it);
        } else {
            ++it;
        }
    }
    for (int row = range.rowMin; row <= range.rowMax; ++row) {
        for (int column = range.columnMin; column <= range.columnMax; ++column) {
            const int index = IndexOf(row, column);
            // The last line can be partly filled, so some cells in range have no item. The count
            // is read afresh for each cell because the provider may change it.
            if (index < 0 || index >= itemTotalCount_) continue;
            if (auto it = shown_.find(index); it != shown_.end()) {
                Place(*it->second);
                continue;
            }
            // The map is searched again for each cell and no iterator is held across the provider
            // call, so the callback may alter the shown items.
            if (!provider_) continue;
            LoopGridViewItem* got = nullptr;
            try {
                got = provider_(*this, index, row, column);
            } catch (...) {
                // A provider that throws leaves just its own cell empty. The cell is not recorded
                // as shown, so the next update asks for it again.
                Debug::LogException(std::current_exception());
            }
            // The provider may have destroyed this grid. The strong pointer taken above keeps the
            // memory valid long enough to reset the flag and leave.
            if (IsDestroyed()) {
                updating_ = false;
                return;
            }
            if (!got || got->IsDestroyed()) continue;
            auto item = got->self<LoopGridViewItem>();
            item->itemIndex_ = index;
            item->row_ = row;
            item->column_ = column;
            item->parent_ = keep;
            shown_[index] = item;
            Place(*item);
        }
    }
    updating_ = false;
}

// Hides the item and returns it to the pool of its template. Callers remove it from the shown map
// themselves. A destroyed item is not pooled.
void LoopGridView::Recycle(const std::shared_ptr<LoopGridViewItem>& item) {
    if (!item || item->IsDestroyed()) return;
    item->gameObject().SetActive(false);
    auto it = sources_.find(item->itemPrefabName_);
    if (it == sources_.end()) return;
    it->second.pool.push_back(item);
}

void LoopGridView::RecycleAll() {
    // The map is emptied before items are deactivated, so code that runs in response does not meet
    // the map halfway through the loop.
    auto shown = std::move(shown_);
    shown_.clear();
    for (auto& [index, item] : shown) Recycle(item);
}

// Takes an offset in the content's local units, as ViewInContent measures them. The anchored
// position is in the parent's units, so the offset is scaled: 10 units at a scale of 2 move the
// content by 20.
void LoopGridView::MoveContent(Vector2 byLocal) {
    RectTransform* c = content();
    if (!c || byLocal == Vector2{}) return;
    const Vector3 scale = c->transform().localScale();
    c->SetAnchoredPosition(c->anchoredPosition() +
                           Vector2{byLocal.x * scale.x, byLocal.y * scale.y});
}

// Lines up the content's top edge with the view's when columns are fixed, or the left edges when
// rows are fixed. The other axis keeps its position.
void LoopGridView::MoveToStart() {
    Vector2 vmin, vmax;
    if (!ViewInContent(vmin, vmax)) return;
    const Rect cr = content()->rect();
    if (auto* scroll = scrollRect()) scroll->StopMovement();
    if (gridFixedType_ == GridFixedType::ColumnCountFixed)
        MoveContent({0, vmax.y - cr.yMax()});
    else
        MoveContent({vmin.x - cr.xMin(), 0});
}

void LoopGridView::MovePanelToItemByIndex(int itemIndex) {
    if (!initialized_ || itemTotalCount_ == 0) return;
    // An index out of range goes to the nearest item. The check for an empty grid has to come
    // first, because clamping to an upper bound of -1 would be invalid.
    itemIndex = std::clamp(itemIndex, 0, itemTotalCount_ - 1);
    UpdateContentSize();
    Vector2 vmin, vmax;
    if (!ViewInContent(vmin, vmax)) return;
    int row = 0, column = 0;
    CellOf(itemIndex, row, column);
    const Rect cr = content()->rect();
    if (auto* scroll = scrollRect()) scroll->StopMovement();
    if (gridFixedType_ == GridFixedType::ColumnCountFixed) {
        // Moving the content up by d moves the view down the content by d.
        const float itemTop = cr.yMax() - (padding_.top + row * (itemSize_.y + itemPadding_.y));
        const float lo = vmax.y - cr.yMax();  // view top at the content's top
        const float hi = vmin.y - cr.yMin();  // view bottom at the content's bottom
        // Puts the row at the top of the view without scrolling past the end. For content from 0
        // down to -1000 and a view from 0 to -300, the limits are 0 and 700, so a row at -880 asks
        // for 880 and gets 700. Content shorter than the view makes hi less than lo, which
        // std::clamp does not allow, and is aligned at the top instead.
        const float d = hi < lo ? lo : std::clamp(vmax.y - itemTop, lo, hi);
        MoveContent({0, d});
    } else {
        const float itemLeft = cr.xMin() + padding_.left + column * (itemSize_.x + itemPadding_.x);
        const float lo = vmax.x - cr.xMax();  // view right at the content's right
        const float hi = vmin.x - cr.xMin();  // view left at the content's left
        // Here the left edge is the start, so hi rather than lo is the fallback when the content
        // is narrower than the view.
        const float d = hi < lo ? hi : std::clamp(vmin.x - itemLeft, lo, hi);
        MoveContent({d, 0});
    }
    UpdateShownItems();
}

// Runs the update even without a scroll event, which picks up changes such as a resized viewport
// and retries cells still empty.
void LoopGridView::LateUpdate() {
    UpdateShownItems();
}

void LoopGridView::OnDestroy() {
    if (auto* scroll = scrollRect(); scroll && scrollListener_ != 0)
        scroll->onValueChanged().RemoveListener(scrollListener_);
    scrollListener_ = 0;
}

}  // namespace Engine::UI

namespace Engine::UI {

void LoopGridView::Reflect(TypeBuilder<LoopGridView>& t) {
    t.Property<GridFixedType>("gridFixedType",
                              [](LoopGridView& g, GridFixedType v) { g.SetGridFixedType(v); })
        .Property<int>("fixedRowOrColumnCount",
                       [](LoopGridView& g, int v) { g.SetFixedRowOrColumnCount(v); })
        .Property<Vector2>("itemSize", [](LoopGridView& g, Vector2 v) { g.SetItemSize(v); })
        .Property<Vector2>("itemPadding", [](LoopGridView& g, Vector2 v) { g.SetItemPadding(v); })
        .Property<std::vector<float>>("padding",
                                      [](LoopGridView& g, std::vector<float> v) {
                                          // Makes the four reads below valid for a list of any
                                          // length: missing values become 0 and extra ones are
                                          // dropped.
                                          v.resize(4, 0.0f);
                                          g.SetPadding({v[0], v[1], v[2], v[3]});
                                      })
        .Property<std::vector<std::shared_ptr<Prefab>>>(
            "itemPrefabs", [](LoopGridView& g, std::vector<std::shared_ptr<Prefab>> list) {
                // List order matters: if no source is registered yet, the first usable prefab
                // becomes the one measured for the item size.
                for (auto& p : list) g.AddItemPrefab(std::move(p));
            });
}

}  // namespace Engine::UI
