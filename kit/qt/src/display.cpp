#include "kit_qt/display.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QValidator>
#include <QVBoxLayout>
#include <algorithm>
#include <deque>
#include <functional>
#include <unordered_map>
#include <vector>

#include "kit/storage.h"
#include "platform/fdwatch.h"
#include "platform/messages.h"
#include "platform/worker_box.h"
#include "services_qt.h"
#include "text.h"

namespace kit::qt {

namespace {

enum class Kind {
  TOP, WINDOW, GROUP, PANEL, STATUS, PROMPT, STRING, TEXT, FIELD, BUTTON, CHECK, RADIO, COMBO,
  LIST, SPIN, NOTEBOOK, TABLE, IMAGE
};

WindowManager* Wm() {
  Application* a = App();
  return a ? a->windowsIfAny() : nullptr;
}

// Objects that never get a widget of their own: decorations, menus (the menu bar shows
// them), table parts (the table shows them), timers.
bool HasWidget(const Object* o) {
  switch (o->SearchId()) {
    case ID_BORDER: case ID_TITLE: case ID_SCROLL_BAR: case ID_TIMER: case ID_MENU:
    case ID_MENU_ITEM: case ID_TABLE_RECORD: case ID_TABLE_HEADER: case ID_WINDOW_MANAGER:
      return false;
    default:
      return true;
  }
}

Kind KindOf(const Object* o, bool top) {
  if (top) return Kind::TOP;
  switch (o->SearchId()) {
    case ID_WINDOW: return Kind::WINDOW;
    case ID_GROUP: return Kind::GROUP;
    case ID_STATUS_BAR: return Kind::STATUS;
    case ID_PROMPT: return Kind::PROMPT;
    case ID_STRING: return Kind::STRING;
    case ID_TEXT: return Kind::TEXT;
    case ID_INTEGER: case ID_DATE: case ID_TIME: return Kind::FIELD;
    case ID_BUTTON: {
      auto* b = static_cast<const Button*>(o);
      return b->IsCheckBox() ? Kind::CHECK : b->IsRadio() ? Kind::RADIO : Kind::BUTTON;
    }
    case ID_COMBO_BOX: return Kind::COMBO;
    case ID_VT_LIST: return Kind::LIST;
    case ID_SPIN_CONTROL: return Kind::SPIN;
    case ID_NOTEBOOK: return Kind::NOTEBOOK;
    case ID_TABLE: return Kind::TABLE;
    case ID_IMAGE: return Kind::IMAGE;
    default: return Kind::PANEL;  // plain containers, tool bars, classes of our own
  }
}

// Containers whose children are placed by their cell geometry.
bool Positions(Kind k) {
  return k == Kind::TOP || k == Kind::WINDOW || k == Kind::GROUP || k == Kind::PANEL || k == Kind::STATUS;
}

// For each of count siblings, the index of the smallest frame (a sibling for which isFrame
// holds) whose cells hold its cells, or -1.
template <class CellOf, class IsFrame>
std::vector<int> Frames(size_t count, CellOf cellOf, IsFrame isFrame) {
  std::vector<int> out(count, -1);
  for (size_t g = 0; g < count; ++g) {
    if (!isFrame(g)) continue;
    const QRect frame = cellOf(g);
    for (size_t i = 0; i < count; ++i) {
      if (i == g || !frame.contains(cellOf(i))) continue;
      if (isFrame(i) && cellOf(i).contains(frame) && i < g) continue;  // two frames on the same cells
      int& f = out[i];
      if (f < 0 || cellOf(static_cast<size_t>(f)).contains(frame)) f = static_cast<int>(g);
    }
  }
  return out;
}

// The kit's scroll bars of a window: horizontal, vertical.
void ScrollBars(const Object* o, bool& horizontal, bool& vertical) {
  horizontal = vertical = false;
  if (auto* c = dynamic_cast<const Container*>(o))
    for (Object* k : c->Children())
      if (k->SearchId() == ID_SCROLL_BAR) {
        if (static_cast<const ScrollBar*>(k)->GetKind() == ScrollBar::HORIZONTAL) horizontal = true;
        else vertical = true;
      }
}

bool HasBorder(const Object* o) {
  if (o->Flags() & OF_BORDER) return true;
  if (auto* c = dynamic_cast<const Container*>(o))
    for (Object* k : c->Children())
      if (k->SearchId() == ID_BORDER) return true;
  return false;
}

// Only characters that CP1252 has can be typed.
class Cp1252Validator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    for (QChar c : input)
      if (!InCp1252(c)) return Invalid;
    return Acceptable;
  }
};

}  // namespace

struct Node;

class TableModel : public QAbstractTableModel {
 public:
  TableModel(QtDisplay::Impl* d, Node* n, QObject* parent) : QAbstractTableModel(parent), d_(d), n_(n) {}
  int rowCount(const QModelIndex& p) const override { return p.isValid() ? 0 : rows; }
  int columnCount(const QModelIndex& p) const override { return p.isValid() ? 0 : cols; }
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < static_cast<int>(headers.size()))
      return headers[static_cast<size_t>(section)];
    return QVariant();
  }
  void Reset(int r, int c) {
    beginResetModel();
    rows = r;
    cols = c;
    cache.clear();
    endResetModel();
  }
  void Filled(int first, int last) {
    if (cols > 0 && last >= first) emit dataChanged(index(first, 0), index(last, cols - 1));
  }

  int rows = 0, cols = 0;
  std::vector<QString> headers;
  std::unordered_map<int, std::vector<QString>> cache;

 private:
  QtDisplay::Impl* d_;
  Node* n_;
};

struct Node {
  Object* obj = nullptr;
  std::uint64_t serial = 0;
  Kind kind = Kind::PANEL;
  QWidget* outer = nullptr;   // placed in the parent
  QWidget* client = nullptr;  // holds the children's widgets
  Node* parent = nullptr;
  std::vector<Node*> kids;
  // top-level windows
  QMenuBar* menuBar = nullptr;
  QWidget* statusArea = nullptr;
  QScrollArea* scroll = nullptr;
  std::vector<QPointer<QObject>> menuParts;
  bool moved = false;
  // notebooks, tables, spin controls
  QTabWidget* tabs = nullptr;
  QTableView* view = nullptr;
  TableModel* model = nullptr;
  QWidget* spinBox = nullptr;
  // string fields: the core's last SelectAll carried out
  unsigned selectSeen = 0;
  // layout: the size the object needs (its cells, grown to what it shows), where its parent put
  // it, and for top-level windows the size last given to the window
  QSize natural;
  QSize grown;  // windows: how much more room their children took than their cells
  QSize content;        // windows: how far their children reach
  QSize cellsOverflow;  // windows: how far their children's cells reach beyond the window's
  bool scrollsX = false, scrollsY = false;  // windows inside windows: their kit scroll bars
  QRect placed;
  QSize fitted;
  std::vector<int> columns;  // a table's column widths before the last one takes the rest
};

// A table view that tells the display when its width changes (the last column takes it).
class KitTableView : public QTableView {
 public:
  using QTableView::QTableView;
  std::function<void()> resized;

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QTableView::resizeEvent(e);
    if (resized) resized();
  }
};

class TopWidget : public QWidget {
 public:
  TopWidget(QtDisplay::Impl* d, Node* n) : d_(d), n_(n) {}
  void closeEvent(QCloseEvent* e) override;

 private:
  QtDisplay::Impl* d_;
  Node* n_;
};

class InputFilter : public QObject {
 public:
  explicit InputFilter(QtDisplay::Impl* d) : d_(d) {}
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QtDisplay::Impl* d_;
};

struct QtDisplay::Impl {
  explicit Impl(QtDisplay* s)
      : self(s),
        boxes([this] { self->Flush(); }),
        files([this] { self->Flush(); }),
        printer([this] { self->Flush(); }) {
    font = QApplication::font();
    QFontMetrics fm(font);
    cw = std::max(1, fm.averageCharWidth());
    // One dialog line: the text's line spacing and room for a field's frame.
    ch = std::max(1, fm.lineSpacing() + 8);
    filter = std::make_unique<InputFilter>(this);
    qApp->installEventFilter(filter.get());
    plat::SetWorkerBoxShower([this](const plat::WorkerBox& b) {
      MessageBoxRequest r{b.title, b.text, Buttons::OK,
                          (b.flags & plat::MB_ICONWARNING) ? Icon::WARNING : Icon::NONE};
      boxes.Show(r);
    });
  }
  ~Impl() {
    if (translator) QCoreApplication::removeTranslator(translator.get());
    plat::SetWorkerBoxShower({});
    qApp->removeEventFilter(filter.get());
    std::vector<Node*> tops;
    for (auto& [o, n] : nodes)
      if (!n->parent) tops.push_back(n);
    for (Node* n : tops) Destroy(n);
  }

  // ---- mapping ------------------------------------------------------------------
  Node* NodeOf(const Object* o) const {
    auto it = nodes.find(o);
    return it == nodes.end() ? nullptr : it->second;
  }
  Node* NodeOfWidget(const QWidget* w) const {
    for (; w; w = w->parentWidget()) {
      auto it = byWidget.find(w);
      if (it != byWidget.end()) return it->second;
    }
    return nullptr;
  }
  bool Live(const Node* n) const {
    return n && Alive(n->obj, n->serial) && NodeOf(n->obj) == n;
  }

  // ---- actions --------------------------------------------------------------------
  void Post(std::function<void()> f) {
    pending.push_back(std::move(f));
    if (waitLoop) waitLoop->quit();
  }
  // Runs f on the object later, when it still lives.
  void Act(Object* o, std::function<void(Object*)> f) {
    std::uint64_t s = o->Serial();
    Post([o, s, f = std::move(f)] {
      if (Alive(o, s)) f(o);
    });
  }
  // Writes a state the person changed into the core without showing it back.
  void WriteBack(Object* o, std::function<void(Object*)> f) {
    Act(o, [this, f = std::move(f)](Object* obj) {
      const Object* before = writingBack;
      writingBack = obj;
      f(obj);
      writingBack = before;
    });
  }
  // Gives the object the focus first (so -13 and -204 are done before its 1002).
  static bool FocusFirst(Object* o) {
    WindowManager* wm = Wm();
    if (!wm || !o->Focusable()) return true;
    std::uint64_t s = o->Serial();
    if (wm->FocusLeaf() != o) wm->Focus(o);
    return Alive(o, s);
  }
  void Press(Object* o) {
    Act(o, [this](Object* obj) {
      if (!FocusFirst(obj)) return;
      std::uint64_t s = obj->Serial();
      obj->Event(UIEvent(L_SELECT, nullptr, obj));
      if (Alive(obj, s)) Mark(obj);
    });
  }
  void Mark(Object* o) {
    for (Object* p = o; p; p = p->Parent())
      if (Node* n = NodeOf(p)) {
        if (n == filling) return;
        dirty.emplace_back(p, p->Serial());
        if (waitLoop) waitLoop->quit();
        return;
      }
  }

  // ---- geometry ---------------------------------------------------------------------
  QRect Rect(const Object* o, Kind k, bool lineHeight = true) const {
    Geometry g = o->GetGeometry();
    int scale = o->MiniCell() ? 10 : 1;
    int x = g.left * cw / scale, y = g.top * ch / scale;
    int w = g.width * cw / scale, h = g.height * ch / scale;
    if (k == Kind::IMAGE) w = g.width, h = g.height;  // a picture's size is in pixels
    bool oneLine = k == Kind::STRING || k == Kind::FIELD || k == Kind::BUTTON || k == Kind::CHECK ||
                   k == Kind::RADIO || k == Kind::COMBO || k == Kind::SPIN || k == Kind::PROMPT;
    if (oneLine && lineHeight && h < ch) h = ch;
    if (h <= 0) h = ch;
    if (w <= 0) w = cw;
    return QRect(x, y, w, h);
  }

  // ---- building ---------------------------------------------------------------------
  std::vector<Object*> WidgetChildren(Node* n) const {
    std::vector<Object*> out;
    auto* c = dynamic_cast<Container*>(n->obj);
    if (!c) return out;
    switch (n->kind) {
      case Kind::COMBO: case Kind::LIST: case Kind::TABLE:
        return out;
      default:
        break;
    }
    for (Object* k : c->Children())
      if (HasWidget(k)) out.push_back(k);
    return out;
  }

  void Register(Node* n, QWidget* w) {
    if (w) byWidget[w] = n;
  }

  Node* Build(Object* o, Node* parent, int index) {
    auto* n = new Node;
    n->obj = o;
    n->serial = o->Serial();
    n->kind = KindOf(o, parent == nullptr);
    n->parent = parent;
    nodes[o] = n;
    if (parent) parent->kids.insert(parent->kids.begin() + index, n);
    QWidget* host = parent ? parent->client : nullptr;
    if (parent && n->kind == Kind::STATUS && parent->statusArea) host = parent->statusArea;
    if (parent && parent->kind == Kind::NOTEBOOK) host = nullptr;
    if (parent && parent->kind == Kind::SPIN) host = parent->spinBox;
    Create(n, host);
    if (parent && parent->kind == Kind::NOTEBOOK) {
      parent->tabs->insertTab(index, n->outer, ToQt(Notebook::TabText(o)));
    } else if (parent && parent->kind == Kind::SPIN) {
      static_cast<QHBoxLayout*>(parent->spinBox->layout())->insertWidget(0, n->outer, 1);
    } else if (parent && n->kind == Kind::STATUS && parent->statusArea) {
      parent->statusArea->layout()->addWidget(n->outer);
      parent->statusArea->show();
    }
    Register(n, n->outer);
    if (n->client != n->outer) Register(n, n->client);
    Place(n);
    std::vector<Object*> kids = WidgetChildren(n);
    for (size_t i = 0; i < kids.size(); ++i) Build(kids[i], n, static_cast<int>(i));
    SyncOwn(n);
    Arrange(n);
    if (n->outer && n->kind != Kind::TOP) n->outer->show();
    return n;
  }

  void Create(Node* n, QWidget* host) {
    Object* o = n->obj;
    switch (n->kind) {
      case Kind::TOP: {
        auto* top = new TopWidget(this, n);
        auto* lay = new QVBoxLayout(top);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
        n->menuBar = new QMenuBar(top);
        n->menuBar->hide();
        lay->setMenuBar(n->menuBar);
        n->scroll = new QScrollArea(top);
        n->scroll->setFrameShape(QFrame::NoFrame);
        n->client = new QWidget;
        n->scroll->setWidget(n->client);
        lay->addWidget(n->scroll, 1);
        n->statusArea = new QFrame(top);
        static_cast<QFrame*>(n->statusArea)->setFrameShape(QFrame::StyledPanel);
        auto* sl = new QHBoxLayout(n->statusArea);
        sl->setContentsMargins(0, 0, 0, 0);
        n->statusArea->hide();
        lay->addWidget(n->statusArea);
        n->outer = top;
        break;
      }
      case Kind::WINDOW: {
        // It scrolls only where it has the kit's scroll bars; the other way it holds what it has.
        auto* sa = new QScrollArea(host);
        sa->setFrameShape(HasBorder(o) ? QFrame::Box : QFrame::NoFrame);
        ScrollBars(o, n->scrollsX, n->scrollsY);
        sa->setHorizontalScrollBarPolicy(n->scrollsX ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        sa->setVerticalScrollBarPolicy(n->scrollsY ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        n->client = new QWidget;
        sa->setWidget(n->client);
        n->scroll = sa;
        n->outer = sa;
        break;
      }
      case Kind::GROUP:
        n->outer = n->client = new QGroupBox(host);
        break;
      case Kind::PANEL: {
        auto* f = new QFrame(host);
        if (HasBorder(o)) f->setFrameShape(QFrame::Box);
        n->outer = n->client = f;
        break;
      }
      case Kind::STATUS: {
        auto* f = new QFrame(host);
        f->setMinimumHeight(ch);
        n->outer = n->client = f;
        break;
      }
      case Kind::PROMPT: {
        auto* l = new QLabel(host);
        l->setTextFormat(Qt::PlainText);
        n->outer = l;
        break;
      }
      case Kind::STRING:
      case Kind::FIELD: {
        auto* e = new QLineEdit(host);
        e->setValidator(new Cp1252Validator(e));
        QObject::connect(e, &QLineEdit::textEdited, e, [this, o](const QString& t) {
          if (syncing) return;
          WriteBack(o, [t](Object* obj) { obj->SetText(FromQt(t).c_str()); });
        });
        QObject::connect(e, &QLineEdit::editingFinished, e, [this, o] {
          Act(o, [this](Object* obj) { Mark(obj); });  // shows the field's own form of the text
        });
        n->outer = e;
        break;
      }
      case Kind::TEXT: {
        auto* e = new QPlainTextEdit(host);
        QObject::connect(e, &QPlainTextEdit::textChanged, e, [this, o, e] {
          if (syncing) return;
          QString t = e->toPlainText();
          WriteBack(o, [t](Object* obj) { obj->SetText(FromQt(t).c_str()); });
        });
        n->outer = e;
        break;
      }
      case Kind::BUTTON:
      case Kind::CHECK:
      case Kind::RADIO: {
        QAbstractButton* b;
        if (n->kind == Kind::CHECK) b = new QCheckBox(host);
        else if (n->kind == Kind::RADIO) {
          auto* r = new QRadioButton(host);
          r->setAutoExclusive(false);  // the kit clears the siblings
          b = r;
        } else {
          b = new QPushButton(host);
        }
        QObject::connect(b, &QAbstractButton::clicked, b, [this, o] {
          if (!syncing) Press(o);
        });
        n->outer = b;
        break;
      }
      case Kind::COMBO: {
        auto* c = new QComboBox(host);
        QObject::connect(c, qOverload<int>(&QComboBox::activated), c, [this, o](int i) {
          if (syncing) return;
          Act(o, [this, i](Object* obj) {
            if (!FocusFirst(obj)) return;
            std::uint64_t s = obj->Serial();
            static_cast<ComboBox*>(obj)->ChooseItem(i);
            if (Alive(obj, s)) Mark(obj);
          });
        });
        n->outer = c;
        break;
      }
      case Kind::LIST: {
        auto* l = new QListWidget(host);
        QObject::connect(l, &QListWidget::currentRowChanged, l, [this, o](int row) {
          if (syncing || row < 0) return;
          Act(o, [this, row](Object* obj) {
            if (!FocusFirst(obj)) return;
            std::uint64_t s = obj->Serial();
            static_cast<VtList*>(obj)->ChooseItem(row);
            if (Alive(obj, s)) Mark(obj);
          });
        });
        n->outer = l;
        break;
      }
      case Kind::SPIN: {
        auto* box = new QWidget(host);
        auto* lay = new QHBoxLayout(box);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
        auto* arrows = new QWidget(box);
        auto* al = new QVBoxLayout(arrows);
        al->setContentsMargins(0, 0, 0, 0);
        al->setSpacing(0);
        for (int up = 1; up >= 0; --up) {
          auto* tb = new QToolButton(arrows);
          tb->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
          tb->setFocusPolicy(Qt::NoFocus);
          tb->setFixedSize(ch * 2 / 3, ch / 2);
          tb->setObjectName(up ? "spinUp" : "spinDown");
          QObject::connect(tb, &QToolButton::clicked, tb, [this, o, up] {
            if (!syncing) Spin(o, up != 0);
          });
          al->addWidget(tb);
        }
        lay->addWidget(arrows);
        n->spinBox = box;
        n->outer = n->client = box;
        break;
      }
      case Kind::NOTEBOOK: {
        auto* t = new QTabWidget(host);
        QObject::connect(t, &QTabWidget::currentChanged, t, [this, o, t](int k) {
          // The tab area's layout sizes only the page current when it runs; a page turned to
          // later keeps the size it had, so it is fitted here.
          if (QWidget* page = t->currentWidget()) page->setGeometry(page->parentWidget()->contentsRect());
          if (syncing || k < 0) return;
          Act(o, [this, k](Object* obj) {
            std::uint64_t s = obj->Serial();
            obj->Event(UIEvent(S_PAGE_BASE - k));
            if (Alive(obj, s)) Mark(obj);
          });
        });
        n->tabs = t;
        n->outer = t;
        n->client = t;
        break;
      }
      case Kind::TABLE: {
        auto* v = new KitTableView(host);
        v->resized = [this, n] { FitColumns(n); };
        n->model = new TableModel(this, n, v);
        v->setModel(n->model);
        v->verticalHeader()->hide();
        v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        v->verticalHeader()->setDefaultSectionSize(ch);
        v->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        v->horizontalHeader()->setHighlightSections(false);
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setSelectionMode(QAbstractItemView::SingleSelection);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->setWordWrap(false);
        QObject::connect(v->selectionModel(), &QItemSelectionModel::currentRowChanged, v,
                         [this, o](const QModelIndex& cur, const QModelIndex&) {
                           if (syncing || !cur.isValid()) return;
                           int row = cur.row();
                           Act(o, [this, row](Object* obj) {
                             if (!FocusFirst(obj)) return;
                             std::uint64_t s = obj->Serial();
                             static_cast<Table*>(obj)->ChooseRow(row);
                             if (Alive(obj, s)) Mark(obj);
                           });
                         });
        QObject::connect(v->verticalScrollBar(), &QScrollBar::valueChanged, v, [this, o, v](int) {
          if (syncing) return;
          int top = std::max(0, v->rowAt(0));
          WriteBack(o, [top](Object* obj) { static_cast<Table*>(obj)->SetTopRow(top); });
          Act(o, [this](Object* obj) { Mark(obj); });
        });
        QObject::connect(v->horizontalHeader(), &QHeaderView::sectionClicked, v, [this, o](int section) {
          auto* t = static_cast<Table*>(o);
          if (syncing || !t->Header()) return;
          if (Object* h = t->Header()->Child(section); h && h->SearchId() == ID_BUTTON) Press(h);
        });
        n->view = v;
        n->outer = v;
        break;
      }
      case Kind::IMAGE: {
        auto* l = new QLabel(host);
        l->setAlignment(Qt::AlignCenter);
        n->outer = l;
        break;
      }
    }
  }

  void Spin(Object* spin, bool up) {
    Act(spin, [this, up](Object* obj) {
      auto* s = static_cast<SpinControl*>(obj);
      if (Object* f = s->Field(); f && !FocusFirst(f)) return;
      if (!Alive(obj, obj->Serial())) return;
      if (up) s->Up();
      else s->Down();
      Mark(obj);
    });
  }

  // Places a child in its parent's client area by its cells (before its parent arranges it).
  void Place(Node* n) {
    if (!n->parent || !Positions(n->parent->kind)) return;
    if (n->kind == Kind::STATUS && n->parent->statusArea) return;
    QRect r = Rect(n->obj, n->kind);
    n->outer->setGeometry(QRect(r.topLeft(), Natural(n, r)));
  }

  // The size an object needs: its cells, grown so that what it shows can be read. A caption is
  // never cut: prompts and buttons grow to the right until their text fits, a combo box until
  // its widest item does (within reason); a group or frame holds all its children and its title.
  QSize Natural(Node* n, const QRect& cell) const {
    QSize s = cell.size();
    switch (n->kind) {
      case Kind::PROMPT: case Kind::BUTTON:
        s.setWidth(std::max(s.width(), n->outer->sizeHint().width()));
        break;
      case Kind::CHECK: case Kind::RADIO: {
        // A caption of one character gets the room of a wide one: boxes without a caption mark
        // the one with the focus by a character, and do not grow (nor push what follows them)
        // when the mark comes and goes.
        auto* b = static_cast<QAbstractButton*>(n->outer);
        int need = b->sizeHint().width();
        if (b->text().size() == 1) need = std::max(need, WideMarkWidth(n->kind, b));
        s.setWidth(std::max(s.width(), need));
        break;
      }
      case Kind::COMBO: {
        // It shows its current text whole; its list opens wide enough for every item (SyncOwn).
        auto* c = static_cast<QComboBox*>(n->outer);
        QFontMetrics fm(c->font());
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        QSize need = c->style()->sizeFromContents(QStyle::CT_ComboBox, &opt,
                                                  QSize(fm.horizontalAdvance(c->currentText()), fm.height()), c);
        s.setWidth(std::max(s.width(), need.width() + cw / 2));
        break;
      }
      case Kind::GROUP: case Kind::PANEL: case Kind::NOTEBOOK:
        s = s.expandedTo(n->natural);
        break;
      case Kind::WINDOW:
        s = WindowSize(n, s);
        break;
      case Kind::TABLE: {
        // Wide enough for all its columns, unless that is more than a screen can show.
        int need = 2 * n->view->frameWidth() + n->view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, n->view);
        for (int w : n->columns) need += w;
        s.setWidth(std::max(s.width(), std::min(need, 150 * cw)));
        break;
      }
      default:
        break;
    }
    return s;
  }

  // A window inside a window. Along a scroll bar of its own it keeps its cells and scrolls what
  // they do not hold, but it grows by what its children grew. The other way it is as large as
  // what it holds, with room for the scroll bar that the first way shows.
  QSize WindowSize(const Node* n, QSize cells) const {
    QStyle* st = n->outer->style();
    const int frame = 2 * n->scroll->frameWidth();
    const int bar = st->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, n->scroll);
    const QSize need(n->content.width() + cw / 2 + frame, n->content.height() + ch / 4 + frame);
    QSize s = cells + n->grown;
    if (!n->scrollsX) s.setWidth(std::max(cells.width(), need.width() + (n->scrollsY && need.height() > s.height() ? bar : 0)));
    if (!n->scrollsY) s.setHeight(std::max(cells.height(), need.height() + (n->scrollsX && need.width() > s.width() ? bar : 0)));
    return s;
  }

  // The room a window page of a notebook needs the ways it cannot scroll (0 the ways it can):
  // what it holds, and the scroll bar it shows the other way.
  QSize PageNeed(const Node* k) const {
    const int frame = 2 * k->scroll->frameWidth();
    const int bar = k->outer->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, k->scroll);
    QSize need;
    if (!k->scrollsX) need.setWidth(k->content.width() + cw / 2 + frame + (k->scrollsY && k->cellsOverflow.height() > 0 ? bar : 0));
    if (!k->scrollsY) need.setHeight(k->content.height() + ch / 4 + frame + (k->scrollsX && k->cellsOverflow.width() > 0 ? bar : 0));
    return need;
  }

  // The width a check box or round button like b needs for a caption of one wide character.
  int WideMarkWidth(Kind kind, const QAbstractButton* b) const {
    std::unique_ptr<QAbstractButton>& probe = kind == Kind::CHECK ? checkProbe : radioProbe;
    if (!probe) {
      if (kind == Kind::CHECK) probe = std::make_unique<QCheckBox>();
      else probe = std::make_unique<QRadioButton>();
      probe->setText(QStringLiteral("W"));
    }
    if (probe->style() != b->style()) probe->setStyle(b->style());
    if (probe->font() != b->font()) probe->setFont(b->font());
    return probe->sizeHint().width();
  }

  // Lays out a container's children and fits the container to them.
  void Arrange(Node* n) {
    if (Positions(n->kind)) ArrangeKids(n);
    switch (n->kind) {
      case Kind::TOP: case Kind::WINDOW:
        FitClient(n);
        break;
      case Kind::GROUP: case Kind::PANEL: {
        int right = 0, bottom = 0;
        for (Node* k : n->kids) {
          right = std::max(right, k->placed.right() + 1);
          bottom = std::max(bottom, k->placed.bottom() + 1);
        }
        // It grows when a child reaches out of its cells (one that only touches its frame line
        // stays: rows of small groups keep their pitch).
        int frame = FrameOf(n);
        QSize cells = Rect(n->obj, n->kind).size();
        QSize want(right > cells.width() ? right + frame : 0, bottom > cells.height() ? bottom + frame : 0);
        if (n->kind == Kind::GROUP) want.setWidth(std::max(want.width(), n->outer->minimumSizeHint().width()));
        n->natural = want;
        if (n->parent && Positions(n->parent->kind)) break;  // the parent places and sizes it
        if (n->parent && n->parent->kind == Kind::NOTEBOOK) break;  // the tab area sizes it
        n->outer->resize(n->outer->size().expandedTo(want));
        break;
      }
      case Kind::NOTEBOOK: {
        // Group pages are not scrolled: the tab area holds the largest. Window pages scroll.
        // Window pages scroll what their cells do not hold, and grow the notebook by what their
        // children grew.
        // A window page that cannot scroll one way gets the room it needs that way.
        QSize page, grown;
        for (Node* k : n->kids)
          if (k->kind == Kind::GROUP || k->kind == Kind::PANEL) {
            page = page.expandedTo(k->natural);
          } else if (k->kind == Kind::WINDOW) {
            grown = grown.expandedTo(QSize(k->scrollsX ? k->grown.width() : 0, k->scrollsY ? k->grown.height() : 0));
            page = page.expandedTo(PageNeed(k));
          }
        int frame = 2 * n->tabs->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, n->tabs);
        int bar = n->tabs->tabBar()->sizeHint().height();
        n->natural = Rect(n->obj, n->kind).size() + grown;
        n->natural = n->natural.expandedTo(QSize(page.width() > 0 ? page.width() + frame : 0,
                                                 page.height() > 0 ? page.height() + bar + frame : 0));
        break;
      }
      default:
        break;
    }
  }

  // The frame a group or framed panel draws along its bottom and right edges.
  int FrameOf(const Node* n) const {
    auto* f = qobject_cast<QFrame*>(n->outer);
    if (n->kind != Kind::GROUP && (!f || f->frameShape() == QFrame::NoFrame)) return 0;
    return 2;
  }

  // Places the children by their cells, each at the size it needs. One that grew to the right
  // pushes what stands beside it (in its rows) to the right, one that grew downwards pushes what
  // stands under it down; a column of equal objects moves as one. Objects whose cells overlap
  // are left to each other as the window code put them, but for a caption reaching into what
  // follows it.
  void ArrangeKids(Node* n) {
    struct Item {
      Node* k;
      QRect cell;
      QSize size;
      int dx = 0, dy = 0;
    };
    std::vector<Item> items;
    for (Node* k : n->kids) {
      if (k->kind == Kind::STATUS && n->statusArea) continue;
      QRect cell = Rect(k->obj, k->kind);
      items.push_back({k, cell, Natural(k, cell)});
    }
    // An object of one line whose cells are lower than a dialog line gets one, but not into the
    // object its window code put under it (rows in tenths of a cell stand closer than lines).
    const int textHeight = QFontMetrics(font).height() + 2;
    QSize inner;  // the room inside a group or frame by its cells
    if (n->kind == Kind::GROUP || n->kind == Kind::PANEL)
      inner = Rect(n->obj, n->kind).size();
    for (Item& a : items) {
      switch (a.k->kind) {
        case Kind::STRING: case Kind::FIELD: case Kind::BUTTON: case Kind::CHECK: case Kind::RADIO:
        case Kind::COMBO: case Kind::SPIN: case Kind::PROMPT:
          break;
        default:
          continue;
      }
      int raw = Rect(a.k->obj, a.k->kind, false).height();
      int room = a.cell.height();
      if (raw < room)
        for (const Item& b : items) {
          if (b.cell.top() <= a.cell.top() || b.cell.top() >= a.cell.top() + room) continue;
          if (b.cell.left() >= a.cell.left() + a.size.width() || a.cell.left() >= b.cell.left() + b.size.width()) continue;
          room = b.cell.top() - a.cell.top();
        }
      // Nor a caption or mark out of the bottom of its group: a box or a round button without a
      // caption needs no more than its mark (its rim may touch the group's frame).
      int least = textHeight;
      const char* caption = a.k->obj->Text();
      if ((a.k->kind == Kind::CHECK || a.k->kind == Kind::RADIO) && (!caption || !*caption))
        least = a.k->outer->style()->pixelMetric(a.k->kind == Kind::CHECK ? QStyle::PM_IndicatorHeight
                                                                         : QStyle::PM_ExclusiveIndicatorHeight,
                                                 nullptr, a.k->outer) - 2;
      bool plain = a.k->kind == Kind::CHECK || a.k->kind == Kind::RADIO || a.k->kind == Kind::PROMPT;
      if (plain && inner.height() > 0 && a.cell.top() < inner.height())
        room = std::min(room, inner.height() - a.cell.top());
      room = std::max(room, plain ? least : std::max(raw, least));
      if (room >= a.cell.height()) continue;
      a.cell.setHeight(room);
      a.size.setHeight(room);
    }
    const int gapX = std::max(2, cw / 2), gapY = std::max(1, ch / 4);
    // A group whose cells hold siblings' cells is their frame: they move with it, and it grows
    // to hold them as they grow.
    std::vector<int> frameOf = Frames(items.size(), [&](size_t i) { return items[i].cell; },
                                      [&](size_t i) { return items[i].k->kind == Kind::GROUP; });
    auto holdX = [&](size_t x) {
      if (frameOf[x] < 0) return;
      Item& g = items[static_cast<size_t>(frameOf[x])];
      const Item& e = items[x];
      int margin = std::clamp(g.cell.right() - e.cell.right(), 0, gapX);
      g.size.setWidth(std::max(g.size.width(), e.cell.left() + e.dx + e.size.width() + margin - (g.cell.left() + g.dx)));
    };
    auto holdY = [&](size_t x) {
      if (frameOf[x] < 0) return;
      Item& g = items[static_cast<size_t>(frameOf[x])];
      const Item& e = items[x];
      int margin = std::clamp(g.cell.bottom() - e.cell.bottom(), 0, gapY);
      g.size.setHeight(std::max(g.size.height(), e.cell.top() + e.dy + e.size.height() + margin - (g.cell.top() + g.dy)));
    };
    std::vector<size_t> order(items.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return items[a].cell.left() < items[b].cell.left(); });
    auto rowsMeet = [](const QRect& a, const QRect& b) { return a.top() < b.bottom() + 1 && b.top() < a.bottom() + 1; };
    for (size_t i = 0; i < order.size();) {
      size_t j = i;
      while (j < order.size() && items[order[j]].cell.left() == items[order[i]].cell.left()) ++j;
      // Objects in one column move as one.
      int move = 0;
      for (size_t x = i; x < j; ++x) {
        Item& b = items[order[x]];
        int need = 0;
        for (size_t y = 0; y < i; ++y) {
          const Item& a = items[order[y]];
          int aEnd = a.cell.left() + a.cell.width();
          if (!rowsMeet(a.cell, b.cell)) continue;
          // A caption sized by its text (a prompt without a width) may reach into the next object
          // in another language: that one still goes to its right.
          bool caption = a.k->kind == Kind::PROMPT || a.k->kind == Kind::CHECK || a.k->kind == Kind::RADIO;
          if (aEnd > b.cell.left() && !(caption && a.cell.left() < b.cell.left())) continue;
          int now = a.cell.left() + a.dx + a.size.width();
          need = std::max(need, now + std::clamp(b.cell.left() - aEnd, 0, gapX) - b.cell.left());
          if (aEnd > b.cell.left()) need = std::max(need, now + gapX - b.cell.left());
        }
        move = std::max(move, need);
        if (frameOf[order[x]] >= 0) move = std::max(move, items[static_cast<size_t>(frameOf[order[x]])].dx);
      }
      for (size_t x = i; x < j; ++x) items[order[x]].dx = move;
      for (size_t x = i; x < j; ++x) holdX(order[x]);
      i = j;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return items[a].cell.top() < items[b].cell.top(); });
    for (size_t x = 0; x < order.size(); ++x) {
      Item& b = items[order[x]];
      int bLeft = b.cell.left() + b.dx, bRight = bLeft + b.size.width();
      int need = 0;
      for (size_t y = 0; y < x; ++y) {
        const Item& a = items[order[y]];
        int aEnd = a.cell.top() + a.cell.height();
        int aLeft = a.cell.left() + a.dx, aRight = aLeft + a.size.width();
        if (aEnd > b.cell.top() || aLeft >= bRight || bLeft >= aRight) continue;
        int now = a.cell.top() + a.dy + a.size.height();
        need = std::max(need, now + std::min(b.cell.top() - aEnd, gapY) - b.cell.top());
      }
      if (frameOf[order[x]] >= 0) need = std::max(need, items[static_cast<size_t>(frameOf[order[x]])].dy);
      b.dy = need;
      holdY(order[x]);
    }
    for (Item& it : items) {
      it.k->placed = QRect(it.cell.left() + it.dx, it.cell.top() + it.dy, it.size.width(), it.size.height());
      it.k->outer->setGeometry(it.k->placed);
    }
  }

  // A client area is at least as large as the kit's size and holds every child. A top-level
  // window takes that size when it is built and whenever it changes; a size the person gives it
  // stays, as long as it holds the client area, and what reaches its right edge (a list or a
  // table) takes the extra width.
  void FitClient(Node* n) {
    if (n->kind != Kind::TOP && n->kind != Kind::WINDOW) return;
    Geometry g = n->obj->GetGeometry();
    int scale = n->obj->MiniCell() ? 10 : 1;
    int w = g.width * cw / scale;
    int h = g.height * ch / scale;
    if (n->kind == Kind::TOP) h -= ch;  // the title bar is the desktop's
    // What it grew by counts only what its cells show: a grid laid out to scroll past them
    // does not widen its window by what grew out of sight.
    const int cellsW = w, cellsH = h;
    int right = 0, bottom = 0, cellRight = 0, cellBottom = 0;
    int shownRight = 0, shownBottom = 0, shownCellRight = 0, shownCellBottom = 0;
    for (Node* k : n->kids) {
      if (k->kind == Kind::STATUS && n->statusArea) continue;
      QRect r = k->placed.isNull() ? k->outer->geometry() : k->placed;
      right = std::max(right, r.right() + 1);
      bottom = std::max(bottom, r.bottom() + 1);
      QRect c = Rect(k->obj, k->kind);
      cellRight = std::max(cellRight, c.right() + 1);
      cellBottom = std::max(cellBottom, c.bottom() + 1);
      if (c.right() < cellsW) {
        shownRight = std::max(shownRight, r.right() + 1);
        shownCellRight = std::max(shownCellRight, c.right() + 1);
      }
      if (c.bottom() < cellsH) {
        shownBottom = std::max(shownBottom, r.bottom() + 1);
        shownCellBottom = std::max(shownCellBottom, c.bottom() + 1);
      }
    }
    int shownCellW = std::max({w, shownCellRight + cw, cw * 10}), shownCellH = std::max({h, shownCellBottom + ch / 4, ch});
    int shownW = std::max({w, shownRight + cw, cw * 10}), shownH = std::max({h, shownBottom + ch / 4, ch});
    w = std::max({w, right + cw, cw * 10});
    h = std::max({h, bottom + ch / 4, ch});
    n->natural = QSize(w, h);
    n->grown = QSize(std::max(0, shownW - shownCellW), std::max(0, shownH - shownCellH));
    n->content = QSize(right, bottom);
    n->cellsOverflow = QSize(std::max(0, cellRight + cw - cellsW), std::max(0, cellBottom + ch / 4 - cellsH));
    if (n->kind != Kind::TOP) {
      n->client->resize(w, h);
      return;
    }
    int extra = (n->menuBar->isVisibleTo(n->outer) ? n->menuBar->sizeHint().height() : 0) +
                (n->statusArea->isVisibleTo(n->outer) ? n->statusArea->sizeHint().height() : 0);
    QSize whole(w + 2, h + extra + 2);
    if (whole != n->fitted) {
      bool personSized = !n->fitted.isEmpty() && n->outer->size() != n->fitted;
      n->fitted = whole;
      ++syncing;
      n->outer->resize(personSized ? n->outer->size().expandedTo(whole) : whole);
      --syncing;
    }
    if (!n->moved) {
      n->moved = true;
      n->outer->move(g.left * cw / scale, g.top * ch / scale);
    }
    Stretch(n);
  }

  // The client area fills the window's viewport; tables and lists that reach the right edge of
  // the laid-out area take the width the window has beyond it.
  void Stretch(Node* n) {
    QSize view = n->outer->isVisible() ? n->scroll->viewport()->size() : QSize();
    QSize client = n->natural.expandedTo(view);
    n->client->resize(client);
    int more = client.width() - n->natural.width();
    for (Node* k : n->kids) {
      if (k->kind != Kind::TABLE && k->kind != Kind::LIST && k->kind != Kind::TEXT) continue;
      if (k->placed.isNull() || k->placed.right() + 1 < n->natural.width() - 3 * cw) continue;
      k->outer->setGeometry(k->placed.adjusted(0, 0, more, 0));
    }
  }

  // Arranges again the containers whose children changed, and their containers, innermost first.
  void Relayout() {
    std::vector<std::pair<int, Node*>> todo;
    std::unordered_map<Node*, bool> seen;
    for (auto& [o, s] : relayout) {
      if (!Alive(o, s)) continue;
      for (Node* p = NodeOf(o); p && !seen[p]; p = p->parent) {
        seen[p] = true;
        int depth = 0;
        for (Node* q = p->parent; q; q = q->parent) ++depth;
        todo.emplace_back(depth, p);
      }
    }
    relayout.clear();
    std::stable_sort(todo.begin(), todo.end(), [](auto& a, auto& b) { return a.first > b.first; });
    for (auto& [depth, p] : todo) Arrange(p);
  }

  // ---- checking what a person can read ---------------------------------------------------
  static std::string Describe(const Node* n) {
    static const char* kinds[] = {"window", "window", "group", "frame", "status bar", "prompt", "field", "text",
                                  "field", "button", "check box", "radio button", "combo box", "list",
                                  "spin control", "notebook", "table", "picture"};
    std::string s = kinds[static_cast<int>(n->kind)];
    if (n->obj->StringId() && *n->obj->StringId()) s += std::string(" ") + n->obj->StringId();
    else if (n->obj->NumberId()) s += " #" + std::to_string(n->obj->NumberId());
    if (n->obj->Text() && *n->obj->Text()) s += " \"" + ToQt(n->obj->Text()).toStdString() + "\"";
    return s;
  }

  void Check(Node* n, const std::string& path, std::vector<std::string>& out) {
    std::string here = path.empty() ? Describe(n) : path + " > " + Describe(n);
    auto fault = [&](const std::string& what) { out.push_back(here + ": " + what); };
    auto px = [](int need, int have) { return " (" + std::to_string(need) + " px in " + std::to_string(have) + ")"; };
    QWidget* w = n->outer;
    QStyle* st = w->style();
    QFontMetrics fm(w->font());
    switch (n->kind) {
      case Kind::PROMPT: {
        auto* l = static_cast<QLabel*>(w);
        int need = fm.horizontalAdvance(l->text()), have = l->contentsRect().width() - 2 * l->margin();
        if (need > have) fault("caption cut" + px(need, have));
        break;
      }
      case Kind::BUTTON: {
        auto* b = static_cast<QPushButton*>(w);
        QString t = b->text();
        t.remove(QRegularExpression("&(?!&)"));
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        int need = fm.horizontalAdvance(t), have = st->subElementRect(QStyle::SE_PushButtonContents, &opt, b).width();
        if (need > have) fault("caption cut" + px(need, have));
        break;
      }
      case Kind::CHECK: case Kind::RADIO: {
        auto* b = static_cast<QAbstractButton*>(w);
        QString t = b->text();
        t.remove(QRegularExpression("&(?!&)"));
        bool check = n->kind == Kind::CHECK;
        int need = st->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth, nullptr, b) +
                   (t.isEmpty() ? 0 : st->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing, nullptr, b) +
                                      fm.horizontalAdvance(t));
        if (need > b->width()) fault("caption cut" + px(need, b->width()));
        break;
      }
      case Kind::GROUP: {
        auto* g = static_cast<QGroupBox*>(w);
        if (g->title().isEmpty()) break;
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.lineWidth = 1;
        opt.textAlignment = g->alignment();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        QRect label = st->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        if (label.right() >= g->width()) fault("title cut" + px(label.right() + 1, g->width()));
        break;
      }
      case Kind::COMBO: {
        auto* c = static_cast<QComboBox*>(w);
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        int have = st->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).width();
        if (int need = fm.horizontalAdvance(c->currentText()); need > have)
          fault("text \"" + c->currentText().toStdString() + "\" cut" + px(need, have));
        QFontMetrics lfm(c->view()->font());
        int list = std::max(c->width(), c->view()->minimumWidth()) - st->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, c->view());
        for (int i = 0; i < c->count(); ++i)
          if (int need = lfm.horizontalAdvance(c->itemText(i)); need > list) {
            fault("item \"" + c->itemText(i).toStdString() + "\" cut in the open list" + px(need, list));
            break;
          }
        break;
      }
      case Kind::TABLE: {
        QHeaderView* head = n->view->horizontalHeader();
        QFontMetrics hfm(head->font());
        QFontMetrics vfm(n->view->font());
        int margin = st->pixelMetric(QStyle::PM_HeaderMargin, nullptr, head);
        int cell = 2 * (st->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, n->view) + 1);
        // Columns wider together than the view put the last ones under the scroll bar or out
        // of sight.
        int total = 0;
        for (int c = 0; c < n->model->cols; ++c) total += n->view->columnWidth(c);
        if (n->model->cols > 0 && total > n->view->viewport()->width())
          fault("columns reach past the view" + px(total, n->view->viewport()->width()));
        for (int c = 0; c < n->model->cols; ++c) {
          int have = n->view->columnWidth(c);
          QString h = n->model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
          if (head->isVisibleTo(n->view) && hfm.horizontalAdvance(h) + 2 * margin > have)
            fault("heading \"" + h.toStdString() + "\" cut" + px(hfm.horizontalAdvance(h) + 2 * margin, have));
          for (auto& [r, row] : n->model->cache)
            if (static_cast<size_t>(c) < row.size() && vfm.horizontalAdvance(row[static_cast<size_t>(c)]) + cell > have) {
              fault("row " + std::to_string(r) + " \"" + row[static_cast<size_t>(c)].toStdString() + "\" cut" +
                    px(vfm.horizontalAdvance(row[static_cast<size_t>(c)]) + cell, have));
              break;
            }
        }
        break;
      }
      default:
        break;
    }
    if (Positions(n->kind)) {
      QRect room = n->client->rect();
      std::vector<Node*> shown;
      for (Node* k : n->kids) {
        if (k->kind == Kind::STATUS && n->statusArea) continue;
        if (!k->outer->isVisibleTo(n->client)) continue;
        shown.push_back(k);
        if (!room.contains(k->outer->geometry()))
          out.push_back(here + " > " + Describe(k) + ": reaches out of its container");
      }
      // What a group frames lies inside its frame line and title, and does not count as on top of it.
      std::vector<int> frameOf = Frames(shown.size(), [&](size_t i) { return Rect(shown[i]->obj, shown[i]->kind); },
                                        [&](size_t i) { return shown[i]->kind == Kind::GROUP; });
      for (size_t i = 0; i < shown.size(); ++i) {
        if (frameOf[i] < 0) continue;
        auto* g = static_cast<QGroupBox*>(shown[static_cast<size_t>(frameOf[i])]->outer);
        QRect inside = g->geometry().adjusted(1, 1, -1, -1);
        if (!g->title().isEmpty()) inside.setTop(g->geometry().top() + QFontMetrics(g->font()).height() / 2 + 1);
        if (!inside.contains(shown[i]->outer->geometry()))
          out.push_back(here + " > " + Describe(shown[i]) + ": reaches out of its group " + Describe(shown[static_cast<size_t>(frameOf[i])]));
      }
      auto framed = [&](size_t i, size_t j) { return frameOf[i] == static_cast<int>(j) || frameOf[j] == static_cast<int>(i); };
      for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
          if (QRect both = shown[i]->outer->geometry() & shown[j]->outer->geometry(); !both.isEmpty() && !framed(i, j))
            out.push_back(here + ": " + Describe(shown[i]) + " and " + Describe(shown[j]) + " overlap (" +
                          std::to_string(both.width()) + "x" + std::to_string(both.height()) + " px)");
    }
    for (Node* k : n->kids)
      if (k->outer->isVisibleTo(n->outer)) Check(k, here, out);
  }

  // ---- state ---------------------------------------------------------------------------
  void SyncOwn(Node* n) {
    ++syncing;
    Object* o = n->obj;
    n->outer->setEnabled(o->Selectable());
    switch (n->kind) {
      case Kind::TOP:
        n->outer->setWindowTitle(ToQt(o->Text()));
        BuildMenus(n);
        break;
      case Kind::GROUP:
        static_cast<QGroupBox*>(n->outer)->setTitle(ToQt(o->Text()));
        break;
      case Kind::PROMPT:
        static_cast<QLabel*>(n->outer)->setText(WithoutHotkey(ToQt(o->Text())));
        break;
      case Kind::STRING:
      case Kind::FIELD: {
        auto* e = static_cast<QLineEdit*>(n->outer);
        // What the person edits keeps its bytes; a field that only shows may show a file name.
        const bool viewOnly = (o->Flags() & OF_VIEW_ONLY) != 0;
        QString t = viewOnly ? ToQt(o->Text()) : ToQtExact(o->Text());
        auto* s = dynamic_cast<String*>(o);
        // The length bounds what the person types; a longer text the program wrote into a field
        // that edits its buffer in place is shown whole, and only shortened by hand. Set before
        // the text, which Qt would cut to it.
        const int length = static_cast<int>(t.size());
        e->setMaxLength(s && s->MaxLength() >= 0 ? std::max(s->MaxLength(), length) : 32767);
        if (e->text() != t) e->setText(t);
        if (s) {
          e->setReadOnly(s->ViewOnly());
          e->setEchoMode(s->IsPassword() ? QLineEdit::Password : QLineEdit::Normal);
          if (s->SelectRequests() != n->selectSeen) {
            n->selectSeen = s->SelectRequests();
            if (s->AllSelected()) e->selectAll();
          }
        } else {
          e->setReadOnly((o->Flags() & OF_VIEW_ONLY) != 0);
        }
        if (o->Flags() & OF_JUSTIFY_CENTER) e->setAlignment(Qt::AlignCenter);
        break;
      }
      case Kind::TEXT: {
        auto* e = static_cast<QPlainTextEdit*>(n->outer);
        QString t = (o->Flags() & OF_VIEW_ONLY) ? ToQt(o->Text()) : ToQtExact(o->Text());
        if (e->toPlainText() != t) e->setPlainText(t);
        e->setReadOnly((o->Flags() & OF_VIEW_ONLY) != 0);
        break;
      }
      case Kind::BUTTON:
      case Kind::CHECK:
      case Kind::RADIO: {
        auto* b = static_cast<QAbstractButton*>(n->outer);
        auto* kb = static_cast<Button*>(o);
        b->setText(ToQt(kb->Text()));
        if (n->kind == Kind::BUTTON) {
          auto* pb = static_cast<QPushButton*>(b);
          pb->setAutoDefault(false);  // Return is the kit's (InputFilter), not Qt's
          pb->setDefault(kb->IsDefault());
        }
        if (n->kind != Kind::BUTTON) {
          b->setCheckable(true);
          b->setChecked(kb->IsSelected());
        }
        break;
      }
      case Kind::COMBO: {
        auto* c = static_cast<QComboBox*>(n->outer);
        auto* kc = static_cast<ComboBox*>(o);
        bool editable = !kc->ViewOnly();
        // A chosen item becomes the text the person edits: then it keeps its bytes too.
        QStringList items;
        for (int i = 0; i < kc->ItemCount(); ++i)
          items << (editable ? ToQtExact(kc->Item(i)->Text()) : ToQt(kc->Item(i)->Text()));
        QStringList shown;
        for (int i = 0; i < c->count(); ++i) shown << c->itemText(i);
        if (c->isEditable() != editable) {
          c->setEditable(editable);
          if (editable) {
            c->lineEdit()->setValidator(new Cp1252Validator(c->lineEdit()));
            QObject::connect(c->lineEdit(), &QLineEdit::textEdited, c, [this, o](const QString& t) {
              if (syncing) return;
              WriteBack(o, [t](Object* obj) { static_cast<ComboBox*>(obj)->TypeText(FromQt(t).c_str()); });
            });
          }
        }
        if (items != shown) {
          c->clear();
          c->addItems(items);
        }
        c->setMaxVisibleItems(std::max(1, kc->ListHeight() > 0 ? kc->ListHeight() : 6));
        {
          int widest = 0;
          QFontMetrics fm(c->view()->font());
          for (const QString& t : items) widest = std::max(widest, fm.horizontalAdvance(t));
          int pad = 2 * (c->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, c->view()) + 1) + cw +
                    c->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, c->view());
          c->view()->setMinimumWidth(widest + pad);  // the open list shows every item whole
        }
        c->setCurrentIndex(kc->CurrentIndex());
        if (editable && c->currentText() != ToQtExact(kc->Text())) c->setEditText(ToQtExact(kc->Text()));
        break;
      }
      case Kind::LIST: {
        auto* l = static_cast<QListWidget*>(n->outer);
        auto* kl = static_cast<VtList*>(o);
        QStringList items;
        for (int i = 0; i < kl->ItemCount(); ++i) items << ToQt(kl->Item(i)->Text());
        QStringList shown;
        for (int i = 0; i < l->count(); ++i) shown << l->item(i)->text();
        if (items != shown) {
          l->clear();
          l->addItems(items);
        }
        l->setCurrentRow(kl->CurrentIndex());
        break;
      }
      case Kind::NOTEBOOK: {
        auto* nb = static_cast<Notebook*>(o);
        for (int k = 0; k < n->tabs->count() && k < nb->PageCount(); ++k)
          n->tabs->setTabText(k, ToQt(Notebook::TabText(nb->Page(k))));
        if (nb->CurrentPage() >= 0) n->tabs->setCurrentIndex(nb->CurrentPage());
        break;
      }
      case Kind::TABLE:
        SyncTable(n);
        break;
      case Kind::IMAGE:
        SyncImage(n);
        break;
      default:
        break;
    }
    --syncing;
  }

  void SyncImage(Node* n) {
    auto* l = static_cast<QLabel*>(n->outer);
    std::string name = n->obj->Text() ? n->obj->Text() : "";
    QPixmap pm;
    if (Application* a = App(); a && !name.empty()) {
      for (const char* ext : {"", ".png", ".bmp", ".xpm", ".ico"}) {
        std::string p = a->searchPath().Find(name + ext);
        if (!p.empty() && pm.load(QString::fromLocal8Bit(p.c_str()))) break;
      }
    }
    if (pm.isNull()) {
      l->setFrameShape(QFrame::Box);
      l->setPixmap(QPixmap());
    } else {
      l->setFrameShape(QFrame::NoFrame);
      QRect r = Rect(n->obj, n->kind);
      l->setPixmap(pm.scaled(r.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
  }

  void SyncTable(Node* n) {
    auto* t = static_cast<Table*>(n->obj);
    TableRecord* rec = t->Record();
    int cols = rec ? rec->Count() : 0;
    std::vector<QString> headers;
    if (TableHeader* h = t->Header())
      for (Object* c : h->Children()) headers.push_back(WithoutHotkey(ToQt(c->Text())));
    headers.resize(static_cast<size_t>(cols));
    bool reset = n->model->rows != t->RowCount() || n->model->cols != cols;
    // A heading that changed (units for amounts) may need more room than the one before.
    const bool newHeads = n->model->headers != headers;
    n->model->headers = headers;
    if (reset) n->model->Reset(t->RowCount(), cols);
    else emit n->model->headerDataChanged(Qt::Horizontal, 0, std::max(0, cols - 1));
    n->view->horizontalHeader()->setVisible(t->Header() != nullptr);
    if (reset || newHeads || n->columns.size() != static_cast<size_t>(cols)) {
      // A column is as wide as its field's cells, its heading and what it shows.
      n->columns.assign(static_cast<size_t>(cols), 0);
      QHeaderView* head = n->view->horizontalHeader();
      QFontMetrics hfm(head->font());
      int pad = 2 * head->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, head) + cw;
      for (int c = 0; c < cols; ++c) {
        int w = rec ? Rect(rec->Child(c), Kind::STRING).width() : cw;
        if (head->isVisibleTo(n->view) || t->Header())
          w = std::max(w, hfm.horizontalAdvance(headers[static_cast<size_t>(c)]) + pad);
        n->columns[static_cast<size_t>(c)] = w;
      }
    }
    int cur = t->CurrentRow();
    auto* sel = n->view->selectionModel();
    if (cur >= 0 && cur < n->model->rows) {
      QModelIndex idx = n->model->index(cur, 0);
      if (sel->currentIndex().row() != cur) {
        sel->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        n->view->scrollTo(idx);
      }
    } else {
      sel->clear();
    }
    FitColumns(n);
    FillVisible(n);
  }

  // Fills the rows the view shows now, and only those (-700 each).
  void FillVisible(Node* n) {
    auto* t = static_cast<Table*>(n->obj);
    TableModel* m = n->model;
    m->cache.clear();
    if (m->rows <= 0 || m->cols <= 0) return;
    int first = n->view->rowAt(0);
    if (first < 0) first = 0;
    // From the view's own size: its viewport may not be laid out yet.
    QHeaderView* head = n->view->horizontalHeader();
    int height = n->view->height() - 2 * n->view->frameWidth() -
                 (head->isVisibleTo(n->view) ? head->sizeHint().height() : 0);
    int rowHeight = std::max(1, n->view->verticalHeader()->defaultSectionSize());
    int last = std::min(m->rows - 1, first + std::max(1, (height + rowHeight - 1) / rowHeight) - 1);
    std::uint64_t serial = t->Serial();
    Node* before = filling;
    filling = n;
    for (int r = first; r <= last && Alive(t, serial); ++r) {
      std::vector<std::string> texts = t->FillRow(r);
      std::vector<QString> row;
      for (const std::string& s : texts) row.push_back(ToQt(s));
      m->cache[r] = std::move(row);
    }
    filling = before;
    m->Filled(first, last);
    if (Alive(t, serial)) {
      QFontMetrics fm(n->view->font());
      int pad = 2 * (n->view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, n->view) + 1) + cw / 2;
      for (auto& [r, row] : m->cache)
        for (size_t c = 0; c < row.size() && c < n->columns.size(); ++c)
          n->columns[c] = std::max(n->columns[c], fm.horizontalAdvance(row[c]) + pad);
      FitColumns(n);
    }
  }

  // Each column at its width; the last one also takes what the view has to spare.
  void FitColumns(Node* n) {
    if (!n->view || n->columns.empty()) return;
    int cols = std::min(static_cast<int>(n->columns.size()), n->model->cols);
    int used = 0;
    for (int c = 0; c < cols; ++c) {
      int w = n->columns[static_cast<size_t>(c)];
      if (c == cols - 1) w = std::max(w, n->view->viewport()->width() - used);
      used += w;
      if (n->view->columnWidth(c) != w) n->view->setColumnWidth(c, w);
    }
  }

  void BuildMenus(Node* n) {
    for (auto& p : n->menuParts)
      if (p) p->deleteLater();
    n->menuParts.clear();
    n->menuBar->clear();
    auto* holder = new QObject(n->menuBar);
    n->menuParts.emplace_back(holder);
    bool any = false;
    for (Object* c : static_cast<Container*>(n->obj)->Children()) {
      if (c->SearchId() != ID_MENU) continue;
      for (Object* item : static_cast<Container*>(c)->Children())
        if (auto* mi = dynamic_cast<MenuItem*>(item)) {
          AddEntry(n, n->menuBar, mi, holder);
          any = true;
        }
    }
    n->menuBar->setVisible(any);
  }

  static std::vector<MenuItem*> SubItems(MenuItem* item) {
    std::vector<MenuItem*> out;
    for (Object* c : item->Children()) {
      if (auto* mi = dynamic_cast<MenuItem*>(c)) out.push_back(mi);
      else if (c->SearchId() == ID_MENU)
        for (Object* k : static_cast<Container*>(c)->Children())
          if (auto* mi2 = dynamic_cast<MenuItem*>(k)) out.push_back(mi2);
    }
    return out;
  }

  void AddEntry(Node* n, QWidget* into, MenuItem* item, QObject* holder) {
    QString text = ToQt(item->Text());
    auto add = [into](QAction* a) { into->addAction(a); };
    if (text.isEmpty() || text == "-") {
      auto* sep = new QAction(holder);
      sep->setSeparator(true);
      add(sep);
      return;
    }
    std::vector<MenuItem*> sub = SubItems(item);
    if (!sub.empty()) {
      auto* m = new QMenu(text, n->outer);
      n->menuParts.emplace_back(m);
      m->setEnabled(item->Selectable());
      for (MenuItem* s : sub) AddEntry(n, m, s, holder);
      add(m->menuAction());
      return;
    }
    auto* a = new QAction(text, holder);
    a->setEnabled(item->Selectable());
    QObject::connect(a, &QAction::triggered, holder, [this, item, s = item->Serial()] {
      if (!Alive(item, s)) return;
      Act(item, [](Object* obj) { obj->Event(UIEvent(L_SELECT, nullptr, obj)); });
    });
    add(a);
  }

  // ---- reconciling ---------------------------------------------------------------------
  void Sync(Node* n) {
    std::vector<Object*> want = WidgetChildren(n);
    // Drop widgets of objects that left.
    for (size_t i = n->kids.size(); i-- > 0;) {
      Node* k = n->kids[i];
      if (std::find(want.begin(), want.end(), k->obj) == want.end() || !Alive(k->obj, k->serial)) Destroy(k);
    }
    for (size_t i = 0; i < want.size(); ++i) {
      if (i < n->kids.size() && n->kids[i]->obj == want[i]) continue;
      if (Node* old = NodeOf(want[i]); old && old->parent == n) Destroy(old);  // order changed
      Build(want[i], n, static_cast<int>(std::min(i, n->kids.size())));
    }
    SyncOwn(n);
    Arrange(n);
    if (n->parent) relayout.emplace_back(n->parent->obj, n->parent->serial);
  }

  void Destroy(Node* n) {
    while (!n->kids.empty()) Destroy(n->kids.back());
    if (n->parent) {
      auto& v = n->parent->kids;
      v.erase(std::remove(v.begin(), v.end(), n), v.end());
    }
    for (auto it = byWidget.begin(); it != byWidget.end();)
      it = it->second == n ? byWidget.erase(it) : std::next(it);
    if (NodeOf(n->obj) == n) nodes.erase(n->obj);
    if (n->outer) {
      ++syncing;
      if (n->parent && n->parent->kind == Kind::NOTEBOOK) {
        int i = n->parent->tabs->indexOf(n->outer);
        if (i >= 0) n->parent->tabs->removeTab(i);
      }
      n->outer->hide();
      if (!n->parent || !n->parent->outer) n->outer->deleteLater();
      else n->outer->deleteLater();
      --syncing;
    }
    if (n->view) static_cast<KitTableView*>(n->view)->resized = nullptr;
    delete n;
  }

  // ---- language --------------------------------------------------------------------------
  // Qt's own texts (the standard buttons of message boxes, the file dialog) follow the
  // language file the program has loaded.
  void UpdateLanguage() {
    std::string lang = Storage::DefaultLanguage();
    if (lang.empty() || lang == language) return;
    language = lang;
    if (translator) {
      QCoreApplication::removeTranslator(translator.get());
      translator.reset();
    }
    auto t = std::make_unique<QTranslator>();
    if (t->load(QStringLiteral("qtbase_") + QString::fromStdString(lang),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(t.get()))
      translator = std::move(t);
  }

  // ---- focus ---------------------------------------------------------------------------
  void FocusToQt() {
    WindowManager* wm = Wm();
    if (!wm) return;
    Window* a = wm->Active();
    Node* top = a ? NodeOf(a) : nullptr;
    if (!top) return;
    ++syncing;
    if (lastActive != a) {
      lastActive = a;
      top->outer->raise();
      top->outer->activateWindow();
    }
    Node* leaf = nullptr;
    for (Object* o = wm->FocusLeaf(); o && !leaf; o = o->Parent()) leaf = NodeOf(o);
    if (leaf && leaf->kind != Kind::TOP && leaf->outer->focusPolicy() != Qt::NoFocus) {
      QWidget* fw = QApplication::focusWidget();
      if (!fw || (fw != leaf->outer && !leaf->outer->isAncestorOf(fw))) leaf->outer->setFocus(Qt::OtherFocusReason);
    }
    --syncing;
  }

  QtDisplay* self;
  QFont font;
  int cw = 8, ch = 20;
  mutable std::unique_ptr<QAbstractButton> checkProbe, radioProbe;  // WideMarkWidth's
  std::unordered_map<const Object*, Node*> nodes;
  std::unordered_map<const QWidget*, Node*> byWidget;
  std::vector<std::pair<Object*, std::uint64_t>> dirty;
  std::vector<std::pair<Object*, std::uint64_t>> relayout;  // containers whose children changed
  std::deque<std::function<void()>> pending;
  int syncing = 0;
  Node* filling = nullptr;
  const Object* writingBack = nullptr;
  QEventLoop* waitLoop = nullptr;
  const Window* lastActive = nullptr;
  std::unique_ptr<InputFilter> filter;
  QtMessageBoxes boxes;
  QtFileDialogs files;
  QtPrinter printer;
  QtHelp help;
  int busy = 0;
  std::string language;
  std::unique_ptr<QTranslator> translator;
};

QVariant TableModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return QVariant();
  auto it = cache.find(index.row());
  if (it == cache.end()) {
    // Not filled yet (scrolled or grown): the loop fills the visible rows.
    d_->Mark(n_->obj);
    return QVariant();
  }
  if (index.column() < static_cast<int>(it->second.size())) return it->second[static_cast<size_t>(index.column())];
  return QVariant();
}

void TopWidget::closeEvent(QCloseEvent* e) {
  e->ignore();
  if (!d_->Live(n_)) return;
  d_->Act(n_->obj, [](Object* obj) {
    if (EventManager* em = App() ? App()->eventsIfAny() : nullptr) em->Put(UIEvent(S_CLOSE, obj));
  });
}

bool InputFilter::eventFilter(QObject* watched, QEvent* event) {
  if (!watched->isWidgetType()) return false;
  auto* w = static_cast<QWidget*>(watched);
  if (event->type() == QEvent::Resize) {
    // A top-level window's viewport got its size (shown, or sized by the person).
    if (!qobject_cast<QScrollArea*>(w->parentWidget())) return false;
    Node* n = d_->NodeOfWidget(w);
    if (n && n->kind == Kind::TOP && n->scroll && w == n->scroll->viewport() && d_->Live(n) && !n->natural.isEmpty())
      d_->Stretch(n);
    return false;
  }
  if (d_->syncing) return false;
  switch (event->type()) {
    case QEvent::FocusIn: {
      Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
      if (why != Qt::MouseFocusReason && why != Qt::TabFocusReason && why != Qt::BacktabFocusReason &&
          why != Qt::ShortcutFocusReason && why != Qt::ActiveWindowFocusReason)
        return false;
      Node* n = d_->NodeOfWidget(w);
      if (!d_->Live(n) || n->kind == Kind::TOP) return false;
      WindowManager* wm = Wm();
      if (why == Qt::ActiveWindowFocusReason && wm && wm->Active() == n->obj->TopWindow()) return false;
      d_->Act(n->obj, [](Object* obj) {
        if (WindowManager* m = Wm(); m && m->FocusLeaf() != obj) m->Focus(obj);
      });
      return false;
    }
    case QEvent::KeyPress: {
      auto* k = static_cast<QKeyEvent*>(event);
      Node* n = d_->NodeOfWidget(w);
      if (!d_->Live(n)) return false;
      if (k->key() == Qt::Key_F1 && k->modifiers() == Qt::NoModifier) {
        Window* top = n->obj->TopWindow();
        if (!top) return false;
        d_->Act(top, [](Object* obj) {
          auto* win = static_cast<Window*>(obj);
          if (EventManager* em = App() ? App()->eventsIfAny() : nullptr)
            em->Put(UIEvent::Native(win->NativeHandle(), NM_HELP));
        });
        return true;
      }
      bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
      // In an open menu or drop-down list the keys are the list's.
      bool popup = w->window() && w->window()->windowType() == Qt::Popup;
      if ((enter || k->key() == Qt::Key_Escape) && !popup &&
          (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && n->kind != Kind::TEXT) {
        // Return presses the focused push button, else the window's default button; Escape
        // its cancel button.
        Object* b = nullptr;
        if (enter && n->kind == Kind::BUTTON) b = n->obj;
        else if (Window* top = n->obj->TopWindow()) b = enter ? DefaultButton(top) : CancelButton(top);
        if (!b && !enter) {
          // Without a cancel button Escape does what the close box does (closeEvent).
          Window* top = n->obj->TopWindow();
          WindowManager* wm = Wm();
          if (!top || !wm || !wm->ClosesOnEscape(top)) return false;
          d_->Act(top, [](Object* obj) {
            if (EventManager* em = App() ? App()->eventsIfAny() : nullptr) em->Put(UIEvent(S_CLOSE, obj));
          });
          return true;
        }
        if (!b) return false;
        d_->Press(b);
        return true;
      }
      if ((k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) && n->parent && n->parent->kind == Kind::SPIN) {
        d_->Spin(n->parent->obj, k->key() == Qt::Key_Up);
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

// ---- QtDisplay ------------------------------------------------------------------------------

QtDisplay::QtDisplay() : d_(std::make_unique<Impl>(this)) {}

QtDisplay::~QtDisplay() = default;

void QtDisplay::WindowShown(Window* window) {
  if (d_->NodeOf(window)) return;
  Node* n = d_->Build(window, nullptr, 0);
  ++d_->syncing;
  n->outer->show();
  --d_->syncing;
  d_->Mark(window);
}

void QtDisplay::WindowHidden(Window* window) {
  if (Node* n = d_->NodeOf(window)) {
    if (d_->lastActive == window) d_->lastActive = nullptr;
    d_->Destroy(n);
  }
}

void QtDisplay::ObjectChanged(Object* object) {
  if (object == d_->writingBack) return;
  d_->Mark(object);
}

void QtDisplay::ObjectDeleted(Object* object) {
  if (d_->lastActive == object) d_->lastActive = nullptr;
  if (Node* n = d_->NodeOf(object)) d_->Destroy(n);
}

void QtDisplay::SetBusy(bool on) {
  if (on && d_->busy++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
  if (!on && d_->busy > 0 && --d_->busy == 0) QApplication::restoreOverrideCursor();
}

int QtDisplay::ScreenColumns() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? std::max(1, s->availableGeometry().width() / d_->cw) : 100;
}

int QtDisplay::ScreenLines() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? std::max(1, s->availableGeometry().height() / d_->ch) : 37;
}

bool QtDisplay::RunPending() {
  bool ran = false;
  while (!d_->pending.empty()) {
    std::function<void()> f = std::move(d_->pending.front());
    d_->pending.pop_front();
    f();
    ran = true;
  }
  return ran;
}

void QtDisplay::Flush() {
  d_->UpdateLanguage();
  for (int round = 0; round < 16 && !d_->dirty.empty(); ++round) {
    std::vector<std::pair<Object*, std::uint64_t>> work;
    work.swap(d_->dirty);
    std::sort(work.begin(), work.end());
    work.erase(std::unique(work.begin(), work.end()), work.end());
    for (auto& [o, s] : work)
      if (Alive(o, s))
        if (Node* n = d_->NodeOf(o)) d_->Sync(n);
  }
  d_->dirty.clear();
  d_->Relayout();
  d_->FocusToQt();
}

void QtDisplay::Settle() {
  for (int i = 0; i < 100; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    bool ran = RunPending();
    Flush();
    if (!ran && d_->pending.empty() && d_->dirty.empty()) break;
  }
}

void QtDisplay::WaitForWork(int timeoutMs) {
  if (RunPending()) return;
  Flush();
  if (plat::ShowWorkerBoxes() > 0) return;
  if (!d_->pending.empty() || plat::PendingMessages() > 0) return;
  if (plat::WatchedFdsMarked()) {
    plat::PollWatchedFds();
    return;
  }
  QEventLoop loop;
  d_->waitLoop = &loop;
  QSocketNotifier wake(plat::WakeFd(), QSocketNotifier::Read);
  QObject::connect(&wake, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
  // Watched descriptors (the CTI server conversation) wake the loop as posted messages do.
  QSocketNotifier watched(plat::WatchFdsFd(), QSocketNotifier::Read);
  QObject::connect(&watched, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  if (timeoutMs >= 0) timer.start(timeoutMs);
  if (timeoutMs == 0) QCoreApplication::processEvents();
  else loop.exec();
  d_->waitLoop = nullptr;
  plat::PollWatchedFds();
  RunPending();
}

MessageBoxService& QtDisplay::MessageBoxes() { return d_->boxes; }
FileDialogService& QtDisplay::FileDialogs() { return d_->files; }
PrintService& QtDisplay::Printing() { return d_->printer; }
HelpService& QtDisplay::Help() { return d_->help; }

QWidget* QtDisplay::WidgetOf(const Object* object) const {
  Node* n = d_->NodeOf(object);
  return n ? n->outer : nullptr;
}

bool QtDisplay::SaveImage(Window* window, const std::string& pngPath) {
  Flush();
  Node* n = d_->NodeOf(window);
  if (!n) return false;
  QCoreApplication::processEvents();
  QPixmap pm = n->outer->grab();
  return !pm.isNull() && pm.save(QString::fromLocal8Bit(pngPath.c_str()), "PNG");
}

std::vector<std::string> QtDisplay::Unreadable(Window* window) {
  Settle();
  std::vector<std::string> out;
  Node* n = d_->NodeOf(window);
  if (!n) return {"the window is not shown"};
  d_->Check(n, "", out);
  return out;
}

int QtDisplay::CellWidth() const { return d_->cw; }
int QtDisplay::CellHeight() const { return d_->ch; }

}  // namespace kit::qt
