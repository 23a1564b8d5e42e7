// The tree view's nodes taken away, put in and moved: what the widget shows
// follows the nodes, and the nodes not concerned keep their place,
// expansion and selection.
#include <QTreeWidget>
#include <string>

#include "platform/ui/Views.h"
#include "ui_support.h"

namespace uitest {
namespace {

class TreeViewTest : public UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    form = Application->AddForm(std::make_unique<TForm>());
    form->SetBounds(0, 0, 300, 400);
    tree = form->Add<TTreeView>(form);
    tree->SetAlign(alClient);
    form->Show();
    tree->OnChange = [this](TPersistent*) { ++changes; };
    // Roots A to D, each with the children A1, A2 and so on.
    for (const char* root : {"A", "B", "C", "D"}) {
      TTreeNode* node = tree->AddChild(nullptr, root);
      for (const char* child : {"1", "2"}) tree->AddChild(node, std::string(root) + child);
    }
  }

  // The nodes' texts in order, children in brackets after their parent.
  static std::string Nodes(const TTreeNode* node) {
    std::string text = node->Text();
    if (node->Count() == 0) return text;
    text += "(";
    for (Integer i = 0; i < node->Count(); ++i) text += (i ? " " : "") + Nodes(node->Item(i));
    return text + ")";
  }
  std::string Nodes() const {
    std::string text;
    for (Integer i = 0; i < tree->RootCount(); ++i) text += (i ? " " : "") + Nodes(tree->Root(i));
    return text;
  }
  // The same of the widget's own items: what the user sees.
  static std::string Items(const QTreeWidgetItem* item) {
    std::string text = item->text(0).toStdString();
    if (item->childCount() == 0) return text;
    text += "(";
    for (int i = 0; i < item->childCount(); ++i) text += (i ? " " : "") + Items(item->child(i));
    return text + ")";
  }
  std::string Items() const {
    auto* widget = static_cast<QTreeWidget*>(tree->Widget());
    std::string text;
    for (int i = 0; i < widget->topLevelItemCount(); ++i) text += (i ? " " : "") + Items(widget->topLevelItem(i));
    return text;
  }
  // The nodes, checked against the widget and their own parents and places.
  std::string Shown() const {
    EXPECT_EQ(Items(), Nodes());
    for (Integer i = 0; i < tree->RootCount(); ++i) {
      EXPECT_EQ(tree->Root(i)->Parent(), nullptr);
      EXPECT_EQ(tree->Root(i)->Index(), i);
      for (Integer c = 0; c < tree->Root(i)->Count(); ++c) {
        EXPECT_EQ(tree->Root(i)->Item(c)->Parent(), tree->Root(i));
        EXPECT_EQ(tree->Root(i)->Item(c)->Index(), c);
      }
    }
    return Nodes();
  }
  std::string CurrentItem() const {
    const QTreeWidgetItem* item = static_cast<QTreeWidget*>(tree->Widget())->currentItem();
    return item ? item->text(0).toStdString() : "";
  }

  TForm* form = nullptr;
  TTreeView* tree = nullptr;
  int changes = 0;
};

TEST_F(TreeViewTest, ADeletedNodeTakesItsChildrenAndTheOthersStayAsTheyWere) {
  TTreeNode* a = tree->Root(0);
  TTreeNode* c = tree->Root(2);
  TTreeNode* d2 = tree->Root(3)->Item(1);
  a->SetExpanded(true);
  c->SetExpanded(true);
  tree->SetSelected(d2);
  changes = 0;

  tree->Root(1)->Delete();
  EXPECT_EQ(Shown(), "A(A1 A2) C(C1 C2) D(D1 D2)");
  EXPECT_EQ(tree->Root(0), a);
  EXPECT_EQ(tree->Root(1), c);
  EXPECT_TRUE(a->Expanded());
  EXPECT_TRUE(c->Expanded());
  EXPECT_EQ(tree->Selected(), d2) << "a selection elsewhere stays";
  EXPECT_EQ(changes, 0);

  c->Item(0)->Delete();
  EXPECT_EQ(Shown(), "A(A1 A2) C(C2) D(D1 D2)");
  EXPECT_TRUE(c->Expanded());

  // The selected node's root goes: nothing is selected, and the view says so
  // once, rather than the widget choosing a neighbour.
  tree->Root(2)->Delete();
  EXPECT_EQ(Shown(), "A(A1 A2) C(C2)");
  EXPECT_EQ(tree->Selected(), nullptr);
  EXPECT_EQ(CurrentItem(), "");
  EXPECT_EQ(changes, 1);
  // Between BeginUpdate and EndUpdate the same goes unreported.
  tree->SetSelected(c->Item(0));
  changes = 0;
  tree->BeginUpdate();
  c->Delete();
  tree->EndUpdate();
  EXPECT_EQ(Shown(), "A(A1 A2)");
  EXPECT_EQ(tree->Selected(), nullptr);
  EXPECT_EQ(changes, 0);
}

TEST_F(TreeViewTest, InsertPutsTheNewNodeJustBeforeItsSibling) {
  tree->Insert(tree->Root(0), "first");
  tree->Insert(tree->Root(2)->Item(1), "B1.5");
  tree->Insert(nullptr, "last");
  tree->AddChild(tree->Root(1), "A3");
  EXPECT_EQ(Shown(), "first A(A1 A2 A3) B(B1 B1.5 B2) C(C1 C2) D(D1 D2) last");
  TTreeNode* renamed = tree->Root(0);
  renamed->SetText("Frame 0");
  EXPECT_EQ(tree->ShownText(renamed), "Frame 0");
  EXPECT_EQ(renamed->Text(), "Frame 0");
}

TEST_F(TreeViewTest, AMovedNodeKeepsItsChildrenTheirExpansionAndTheSelection) {
  TTreeNode *a = tree->Root(0), *b = tree->Root(1), *c = tree->Root(2), *d = tree->Root(3);
  TTreeNode* a2 = a->Item(1);
  a->SetExpanded(true);
  b->SetExpanded(true);
  tree->SetSelected(a2);
  changes = 0;

  const struct {
    TTreeNode* node;
    TTreeNode* destination;
    TNodeAttachMode mode;
    const char* shown;
  } moves[] = {
      {a, d, naInsert, "B(B1 B2) C(C1 C2) A(A1 A2) D(D1 D2)"},
      {a, nullptr, naAdd, "B(B1 B2) C(C1 C2) D(D1 D2) A(A1 A2)"},
      {a, b, naAdd, "B(B1 B2) C(C1 C2) D(D1 D2) A(A1 A2)"},
      {a, b, naInsert, "A(A1 A2) B(B1 B2) C(C1 C2) D(D1 D2)"},
      {a, a, naInsert, "A(A1 A2) B(B1 B2) C(C1 C2) D(D1 D2)"},
      {d, a, naInsert, "D(D1 D2) A(A1 A2) B(B1 B2) C(C1 C2)"},
      // A child moved under another node.
      {a2, b->Item(0), naInsert, "D(D1 D2) A(A1) B(A2 B1 B2) C(C1 C2)"},
      {a2, c->Item(0), naAdd, "D(D1 D2) A(A1) B(B1 B2) C(C1 C2 A2)"},
  };
  for (const auto& move : moves) {
    SCOPED_TRACE(move.shown);
    move.node->MoveTo(move.destination, move.mode);
    EXPECT_EQ(Shown(), move.shown);
    EXPECT_TRUE(a->Expanded());
    EXPECT_TRUE(b->Expanded());
    EXPECT_FALSE(c->Expanded());
    EXPECT_FALSE(d->Expanded());
    EXPECT_EQ(tree->Selected(), a2);
    EXPECT_EQ(CurrentItem(), "A2");
    EXPECT_EQ(changes, 0);
  }
  EXPECT_EQ(a2->Parent(), c);

  // Under itself a node cannot go, and nothing moves.
  EXPECT_THROW(b->MoveTo(b->Item(0), naInsert), EInvalidOperation);
  EXPECT_THROW(c->MoveTo(a2, naAdd), EInvalidOperation);
  EXPECT_EQ(Shown(), "D(D1 D2) A(A1) B(B1 B2) C(C1 C2 A2)");
  // The widget's items still name their nodes: a click on one selects it.
  static_cast<QTreeWidget*>(tree->Widget())->setCurrentItem(
      static_cast<QTreeWidget*>(tree->Widget())->topLevelItem(2)->child(1));
  EXPECT_EQ(tree->Selected(), b->Item(1));
  EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace uitest
