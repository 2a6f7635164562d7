#pragma once
/// LoopGridView: a recycling grid list inside a ScrollRect (on the same object). Only the items
/// of the rows and columns in view, plus one row and one column on each side, exist; the caller's
/// callback supplies each one, normally by calling NewListViewItem(templateName) and filling it
/// in, and items that scroll out return to their template's pool for reuse.
///
/// Item templates are named: a template asset (by its root's name; listed in the template field
/// "itemPrefabs" or added with AddItemPrefab), or a factory given in code.
/// With a column count fixed the list scrolls vertically, filling rows left to right; with a row
/// count fixed it scrolls horizontally, filling columns top to bottom. Items are placed from the
/// content's top-left corner; the content is resized to hold the whole grid.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Template.h"
#include "platform/UI/RectTransform.h"

namespace Engine::UI {

class LoopGridView;
class ScrollRect;

class LoopGridViewItem : public Component {
public:
    LoopGridViewItem() = default;

    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int v) { itemIndex_ = v; }
    int Row() const { return row_; }
    void SetRow(int v) { row_ = v; }
    int Column() const { return column_; }
    void SetColumn(int v) { column_ = v; }
    /// The template it was made from.
    const std::string& ItemPrefabName() const { return itemPrefabName_; }
    void SetItemPrefabName(std::string v) { itemPrefabName_ = std::move(v); }
    /// Free for the caller: set once when an item is first made, kept across reuse.
    int UserIntData1() const { return userIntData1_; }
    void SetUserIntData1(int v) { userIntData1_ = v; }
    int UserIntData2() const { return userIntData2_; }
    void SetUserIntData2(int v) { userIntData2_ = v; }
    const std::string& UserStringData1() const { return userStringData1_; }
    void SetUserStringData1(std::string v) { userStringData1_ = std::move(v); }
    const std::string& UserStringData2() const { return userStringData2_; }
    void SetUserStringData2(std::string v) { userStringData2_ = std::move(v); }
    const std::any& UserObjectData() const { return userObjectData_; }
    void SetUserObjectData(std::any v) { userObjectData_ = std::move(v); }
    /// Whether the caller has set the item up once (free for the caller).
    bool IsInitHandlerCalled() const { return isInitHandlerCalled_; }
    void SetIsInitHandlerCalled(bool v) { isInitHandlerCalled_ = v; }

    LoopGridView* ParentGridView() const;
    RectTransform& CachedRectTransform() const;

private:
    friend class LoopGridView;
    int itemIndex_ = -1;
    int row_ = -1;
    int column_ = -1;
    std::string itemPrefabName_;
    int userIntData1_ = 0;
    int userIntData2_ = 0;
    std::string userStringData1_;
    std::string userStringData2_;
    std::any userObjectData_;
    bool isInitHandlerCalled_ = false;
    Ref<LoopGridView> parent_;
};

enum class GridFixedType { ColumnCountFixed, RowCountFixed };

struct GridPadding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

class LoopGridView : public Component {
public:
    /// Supplies the item at (row, column); null leaves the cell empty.
    using ItemProvider =
        std::function<LoopGridViewItem*(LoopGridView&, int itemIndex, int row, int column)>;
    /// Makes a new item object under `parent` (for templates given in code).
    using ItemFactory = std::function<std::shared_ptr<GameObject>(Transform& parent)>;

    LoopGridView() = default;
    static void Reflect(TypeBuilder<LoopGridView>& t);

    /// Starts the list with `itemTotalCount` items at the start position.
    void InitGridView(int itemTotalCount, ItemProvider onGetItemByRowColumn);
    /// An item of the template named so: a pooled one or a new one, active, under the content.
    /// Null (logged) for an unknown name.
    LoopGridViewItem* NewListViewItem(std::string_view itemPrefabName);
    /// Changes the item count; items past the new end go back to their pools. With `resetPos`
    /// the list returns to its start.
    void SetListItemCount(int count, bool resetPos = true);
    /// Asks the callback again for every item in view.
    void RefreshAllShownItem();
    /// Scrolls so the item's row (or column) starts at the viewport's edge, as far as the
    /// content allows.
    void MovePanelToItemByIndex(int itemIndex);
    /// Places the shown items for the current scroll position (also done every frame).
    void UpdateShownItems();

    /// A template asset; its name is its root object's name.
    void AddItemPrefab(std::shared_ptr<const Prefab> prefab);
    void AddItemFactory(std::string name, ItemFactory factory);

    int ItemTotalCount() const { return itemTotalCount_; }
    int ShownItemCount() const { return static_cast<int>(shown_.size()); }
    /// The item shown for that index, or null.
    LoopGridViewItem* GetShownItemByItemIndex(int itemIndex) const;
    /// Every item object made so far (shown or pooled).
    int CreatedItemCount() const { return createdCount_; }

    GridFixedType gridFixedType() const { return gridFixedType_; }
    void SetGridFixedType(GridFixedType v) { gridFixedType_ = v; }
    /// The number of columns (or rows) that is fixed.
    int FixedRowOrColumnCount() const { return fixedCount_; }
    void SetFixedRowOrColumnCount(int v) { fixedCount_ = v < 1 ? 1 : v; }
    /// The cell size; zero takes the size of the first item made.
    Vector2 itemSize() const { return itemSize_; }
    void SetItemSize(Vector2 v) { itemSize_ = v; }
    /// Space between the grid and the content's edges.
    GridPadding padding() const { return padding_; }
    void SetPadding(GridPadding v) { padding_ = v; }
    /// Space between neighbouring cells (x between columns, y between rows).
    Vector2 itemPadding() const { return itemPadding_; }
    void SetItemPadding(Vector2 v) { itemPadding_ = v; }

    ScrollRect* scrollRect() const;
    RectTransform* content() const;

protected:
    void LateUpdate() override;
    void OnDestroy() override;

private:
    struct Source {
        std::shared_ptr<const Prefab> prefab;
        ItemFactory factory;
        std::vector<Ref<LoopGridViewItem>> pool;
    };
    struct Range {
        int rowMin = 0, rowMax = -1, columnMin = 0, columnMax = -1;
    };

    int RowCount() const;
    int ColumnCount() const;
    int IndexOf(int row, int column) const;
    void CellOf(int index, int& row, int& column) const;
    void EnsureItemSize();
    void UpdateContentSize();
    /// The cells in view (with the margin), clamped to the grid.
    Range VisibleRange() const;
    /// The viewport's corners in the content's local space: min and max.
    bool ViewInContent(Vector2& min, Vector2& max) const;
    void Place(LoopGridViewItem& item) const;
    void Recycle(const std::shared_ptr<LoopGridViewItem>& item);
    void RecycleAll();
    void MoveContent(Vector2 byLocal);
    void MoveToStart();

    ItemProvider provider_;
    int itemTotalCount_ = 0;
    bool initialized_ = false;
    GridFixedType gridFixedType_ = GridFixedType::ColumnCountFixed;
    int fixedCount_ = 1;
    Vector2 itemSize_;
    GridPadding padding_;
    Vector2 itemPadding_;
    std::map<std::string, Source, std::less<>> sources_;
    std::string firstSource_;
    int scrollListener_ = 0;
    std::map<int, std::shared_ptr<LoopGridViewItem>> shown_;
    int createdCount_ = 0;
    bool updating_ = false;
};

}  // namespace Engine::UI
