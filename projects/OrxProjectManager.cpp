/*
 * Builds the project manager panel and wires its widgets to the project store, the image registry,
 * the active project and the batch runner. The constructor lays out a toolbar whose buttons call
 * member actions, two tabs that choose which of two project browsers is current_, a header of a
 * collapse button and three order buttons, and the browsers themselves; the operations work on
 * current_. Loading reads the images files, then each tab's projects file with the corrections
 * validateImagePaths gathered, and makes rows from the tables. createProjectRow wires each row
 * back, so its edits reorder the list, update the selection or end in saveAll.
 */
#include "projects/OrxProjectManager.h"

#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_RGB_Image.H>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>

#include "base/i18n.h"
#include "projects/OrxOrderButton.h"
#include "projects/OrxProject.h"
#include "projects/OrxProjectBrowser.h"
#include "projects/OrxProjectEditor.h"
#include "projects/OrxThumbnail.h"
#include "projects/ValidateImagePathsDialog.h"
#include "projects/exiftoolNotice.h"
#include "projects/pathRecovery.h"
#include "toolkit/Dialogs.h"
#include "toolkit/FileChooser.h"
#include "toolkit/LabelFitting.h"
#include "toolkit/OrxCollapseButton.h"
#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Group.h"
#include "toolkit/Orx_Menu_Button.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/JoinedVisibilityWindow.h"
#include "toolkit/Orx_Tabs.h"
#include "toolkit/Progress.h"
#include "toolkit/builtinImages.h"
#include "toolkit/labelText.h"

OrxProjectManager::OrxProjectManager(int X, int Y, int W, int H, const char* L)
    : Orx_Group(X, Y, W, H, L) {
  using Kind = orx::BuiltinImageKind;
  { Orx_Group* o = new Orx_Group(X + 5, Y, 411, 58);
    o->clear_visible_focus();
    // Each entry fills one button member through its pointer, gives its x offset from the panel's
    // left, and names a member function as its click action, so one loop builds all six buttons.
    const struct {
      Orx_Button** button;
      int x;
      const char* label;
      const char* tooltip;
      Kind picture;
      void (OrxProjectManager::*action)();
    } tools[] = {
        {&settingsButton, 10, N_("Projects"), N_("Project Manager settings."),
         Kind::ProjectSettings, &OrxProjectManager::showSettings},
        {&oneButton, 75, N_("One"), N_("Create a project from a set of images."),
         Kind::OneProject, &OrxProjectManager::createOneProject},
        {&manyButton, 140, N_("Many"), N_("Create projects by grouping related images."),
         Kind::ManyProjects, &OrxProjectManager::createManyProjects},
        {&prepareButton, 210, N_("Prepare"), N_("Prepare marked projects for faster editing."),
         Kind::Batch, &OrxProjectManager::prepareMarked},
        {&renderButton, 275, N_("Render"), N_("Render marked projects."), Kind::Batch,
         &OrxProjectManager::renderMarked},
        {&deleteButton, 345, N_("Delete"),
         N_("Delete selected projects. (Note: this will NOT delete the original images.)"),
         Kind::DeleteProjects, &OrxProjectManager::deleteSelected},
    };
    // A button widened to its label pushes the next ones along, at least 5 pixels apart.
    int free = X;
    // For example, if the Projects button at X+10 widens to 70 pixels, free becomes X+85, so One
    // starts at X+85 instead of X+75; a button that keeps its 60 pixels leaves the next at its
    // table offset.
    for (const auto& t : tools) {
      Orx_Button* b = *t.button =
          new Orx_Button(std::max(X + t.x, free), Y + 5, 60, 50, _(t.label));
      b->tooltip(_(t.tooltip));
      b->labelsize(10);
      b->align(FL_ALIGN_BOTTOM | FL_ALIGN_INSIDE);
      const orx::BuiltinImage& picture = orx::builtinImage(t.picture);
      // The picture is kept in toolbarImages_ because the button holds only a pointer to it, which
      // must stay valid as long as the button.
      toolbarImages_.push_back(std::make_unique<Fl_RGB_Image>(picture.pixels, picture.width,
                                                              picture.height, picture.depth));
      b->image(toolbarImages_.back().get());
      orx::widenToLabel(b);
      free = b->x() + b->w() + 5;
      // The member pointer is copied into the lambda because t refers into a local array that ends
      // with this block.
      const auto action = t.action;
      b->signal_clicked.connect([this, action](Fl_Widget*) { (this->*action)(); });
    }
    // Delete starts inactive since no row exists yet; updateSelection, selectAll and deselectAll
    // switch it afterwards.
    deleteButton->deactivate();
    o->end();
  } // Orx_Group* o
  { Orx_Box* o = new Orx_Box(X, Y + 59, 416, 2);
    o->box(FL_THIN_DOWN_FRAME);
  } // Orx_Box* o
  { tabs = new Orx_Tabs(X, Y + 60, 416, 30);
    tabs->selection_color(12);
    tabs->labelsize(12);
    { projectsTab = new Orx_Group(X + 20, Y + 80, 0, 0, _("Projects"));
      projectsTab->labelsize(12);
      projectsTab->end();
    } // Orx_Group* projectsTab
    { templatesTab = new Orx_Group(X + 20, Y + 80, 0, 0, _("Templates"));
      templatesTab->labelsize(12);
      templatesTab->hide();
      templatesTab->end();
    } // Orx_Group* templatesTab
    tabs->end();
    tabs->signal_tab_changed.connect(
        [this](Fl_Widget*) { showTab(tabs->value() == templatesTab ? 1 : 0); });
  } // Orx_Tabs* tabs
  { Orx_Group* o = new Orx_Group(X, Y + 84, 416, 21);
    { collapseAllButton = new OrxCollapseButton(X, Y + 85, 20, 20);
      collapseAllButton->box(FL_ENGRAVED_BOX);
      collapseAllButton->labeltype(FL_NORMAL_LABEL);
      collapseAllButton->labelsize(10);
      collapseAllButton->align(FL_ALIGN_CENTER);
      // Every row of the current tab takes the button's state, then the list is stacked again.
      collapseAllButton->signal_clicked.connect([this](Fl_Widget*) {
        const bool collapsed = collapseAllButton->value() != 0;
        for (OrxProject* row : current_->rows()) row->setCollapsed(collapsed);
        reorder();
      });
    } // OrxCollapseButton* collapseAllButton
    { nameOrder = new OrxOrderButton(X + 20, Y + 85, 220, 20, _("Name"));
    } // OrxOrderButton* nameOrder
    { createdOrder = new OrxOrderButton(X + 240, Y + 85, 80, 20, _("Created"));
    } // OrxOrderButton* createdOrder
    { modifiedOrder = new OrxOrderButton(X + 320, Y + 85, 80, 20, _("Modified"));
    } // OrxOrderButton* modifiedOrder
    { Orx_Box* e = new Orx_Box(X + 400, Y + 85, 16, 20);
      e->box(FL_ENGRAVED_BOX);
    } // Orx_Box* e
    o->end();
    // A click on one order button resets the other two, so reorder sees at most one set; orders is
    // captured by value, copying the three pointers.
    OrxOrderButton* const orders[] = {nameOrder, createdOrder, modifiedOrder};
    for (OrxOrderButton* clicked : orders)
      clicked->signal_order_changed.connect([this, clicked, orders](int) {
        for (OrxOrderButton* other : orders)
          if (other != clicked) other->setState(0);
        reorder();
      });
  } // Orx_Group* o
  // Both browsers are built alike, each over its own tab of store_; a drop on the list itself
  // passes no target row, and any change of a browser's tables is saved at once.
  for (OrxProjectBrowser** browser : {&projectsBrowser, &templatesBrowser}) {
    orx::ProjectTab& tab = browser == &projectsBrowser ? store_.projects() : store_.templates();
    OrxProjectBrowser* o = *browser = new OrxProjectBrowser(X, Y + 105, 416, 480, tab);
    o->type(Fl_Scroll::VERTICAL_ALWAYS);
    o->box(FL_FLAT_BOX);
    o->color(52);
    o->end();
    o->signal_drop.connect([this] { handleDrop(nullptr); });
    o->signal_tables_changed.connect([this] { saveAll(); });
  } // OrxProjectBrowser* projectsBrowser, templatesBrowser
  // Hidden to match the Projects tab, which is shown first.
  templatesBrowser->hide();
  { contextMenu = new Orx_Menu_Button(X, Y + 105, 400, 480);
    // POPUP3 opens the menu on the right mouse button.
    contextMenu->type(Fl_Menu_Button::POPUP3);
  } // Orx_Menu_Button* contextMenu
  { Orx_Box* o = new Orx_Box(X, Y + 574, 1, 1);
    o->hide();
    o->deactivate();
    resizable(o);
  } // Orx_Box* o
  end();
  // Must be set before any handler runs, since the header's and the rows' handlers dereference
  // current_.
  current_ = projectsBrowser;
  project_.signal_stored.connect([this] { saveAll(); });
  // While a batch runs the whole panel is inactive; when it stops, the panel is enabled again and
  // every table is saved.
  batches_.signal_running.connect([this](bool running) {
    if (running) {
      deactivate();
      return;
    }
    activate();
    saveAll();
  });
  buildSettingsDialog();
}

OrxProjectManager::~OrxProjectManager() {
  // Settings come first: a folder switch there writes the old folders' files, and saveAll then
  // writes to the folders in effect.
  saveSettings();
  saveAll();
  delete settingsWindow;
}

bool OrxProjectManager::setDirectories(const std::string& projects, const std::string& templates) {
  if (!store_.setDirectories(projects, templates)) return false;
  // The fields change only after the store accepted both folders, so a refusal leaves them showing
  // the folders still in use.
  projectsDirectoryField->value(projects.c_str());
  templatesDirectoryField->value(templates.c_str());
  return true;
}

void OrxProjectManager::setEditor(OrxProjectEditor* editor) {
  images_.setEditor(editor);
  project_.setEditor(editor);
}

void OrxProjectManager::setTemplateMenu(Fl_Menu_Item* createTemplate, Fl_Menu_Item* copyTemplate) {
  createTemplateEntry_ = createTemplate;
  copyTemplateEntry_ = copyTemplate;
}

void OrxProjectManager::showTab(int tab) {
  // Tab 1 is Templates; any other value shows Projects.
  OrxProjectBrowser* shown = tab == 1 ? templatesBrowser : projectsBrowser;
  OrxProjectBrowser* hidden = tab == 1 ? projectsBrowser : templatesBrowser;
  current_ = shown;
  tabs->value(tab == 1 ? templatesTab : projectsTab);
  hidden->hide();
  shown->show();
  // The template menu entries make no sense on the Templates tab, so they are hidden there; an
  // entry that setTemplateMenu has not given yet is null and skipped.
  for (Fl_Menu_Item* entry : {createTemplateEntry_, copyTemplateEntry_}) {
    if (!entry) continue;
    if (tab == 1) entry->hide();
    else entry->show();
  }
  // Delete and the selection's menu entries follow the rows of the tab now shown.
  updateSelection();
  reorder();
}

int OrxProjectManager::currentTab() const { return current_ == templatesBrowser ? 1 : 0; }

namespace {

// Equal keys keep child order going up and come in reverse child order going down.
template <class Key>
std::vector<OrxProject*> orderedRows(const std::vector<OrxProject*>& rows, int direction,
                                     Key (*key)(const OrxProject*)) {
  // std::multimap keeps equal keys in insertion order, and reversing the whole list reverses them
  // too. For example, rows A(5), B(3), C(5) come out B, A, C going up and C, A, B going down; any
  // direction other than 2 counts as ascending.
  std::multimap<Key, OrxProject*> byKey;
  for (OrxProject* row : rows) byKey.emplace(key(row), row);
  std::vector<OrxProject*> ordered;
  for (const auto& pair : byKey) ordered.push_back(pair.second);
  if (direction == 2) std::reverse(ordered.begin(), ordered.end());
  return ordered;
}

// std::string compares as unsigned bytes: upper case before lower, a prefix first.
std::string nameKey(const OrxProject* row) { return row->name(); }
int64_t createdKey(const OrxProject* row) { return row->creationTime(); }
int64_t modifiedKey(const OrxProject* row) { return row->modificationTime(); }

}  // namespace

void OrxProjectManager::reorder() {
  // Name is checked first, then Created, then Modified; with none set the rows are stacked as they
  // stand, in child order.
  const std::vector<OrxProject*> rows = current_->rows();
  if (nameOrder->state() > 0) current_->stack(orderedRows(rows, nameOrder->state(), nameKey));
  else if (createdOrder->state() > 0)
    current_->stack(orderedRows(rows, createdOrder->state(), createdKey));
  else if (modifiedOrder->state() > 0)
    current_->stack(orderedRows(rows, modifiedOrder->state(), modifiedKey));
  else current_->stack(rows);
  current_->redraw();
}

void OrxProjectManager::updateSelection() {
  const std::vector<OrxProject*> list = current_->rows();
  // Only the current tab's rows count; a selection in the hidden tab does not enable Delete.
  const bool any = std::any_of(list.begin(), list.end(), [](OrxProject* r) { return r->selected(); });
  if (any) {
    deleteButton->activate();
    signal_selection.emit();
  } else {
    deleteButton->deactivate();
    signal_no_selection.emit();
  }
}

void OrxProjectManager::selectAll() {
  for (OrxProject* row : current_->rows()) row->setSelected(true);
  deleteButton->activate();
  signal_selection.emit();
}

void OrxProjectManager::deselectAll() {
  for (OrxProject* row : current_->rows()) row->setSelected(false);
  deleteButton->deactivate();
  signal_no_selection.emit();
}

void OrxProjectManager::fillTemplateMenu() {
  // The first ten templates in child order fill the ten slots; further templates get no entry, and
  // unused slots get an empty name and a hidden entry.
  const std::vector<OrxProject*> templates = templatesBrowser->rows();
  for (std::size_t i = 0; i < templateNames_.size(); ++i) {
    const bool used = i < templates.size();
    templateNames_[i] = used ? templates[i]->name() : std::string();
    // '&' marks a shortcut in a menu label; "&&" shows one.
    templateLabels_[i].clear();
    for (char c : orx::labelText(templateNames_[i]))
      templateLabels_[i] += c == '&' ? std::string("&&") : std::string(1, c);
    // Without a menu the names are still kept, for templateMenuNames.
    if (!copyTemplateEntry_) continue;
    // Index 0 is the submenu item itself; its ten entries follow it.
    Fl_Menu_Item& entry = copyTemplateEntry_[1 + i];
    entry.label(templateLabels_[i].c_str());
    if (used) entry.show();
    else entry.hide();
  }
}

OrxProject* OrxProjectManager::createProjectRow(const std::string& name) {
  OrxProjectBrowser* browser = current_;
  // Built outside any group; its creator inserts it.
  Fl_Group* const outer = Fl_Group::current();
  Fl_Group::current(nullptr);
  OrxProject* row = new OrxProject(browser->x(), browser->y(), 400);
  Fl_Group::current(outer);
  row->setName(name);
  row->chooseImages = [this](std::vector<std::string>& paths) { return project_.chooseImages(paths); };
  // The browser is captured when the row is made, so its handlers keep acting on the tab it
  // belongs to after current_ changes.
  row->remakeThumbnail = [this, browser](const std::string& path) {
    images_.remakeThumbnail(*browser, path);
  };
  // Plain lambdas, not slots tracking the manager: the rows end with it, and each tracked
  // slot would be searched out of its list one by one when they do.
  row->signal_relayout.connect([this] { reorder(); });
  row->signal_rename.connect(
      [this](OrxProject* r, std::string from, std::string to) { renameProject(r, from, to); });
  row->signal_rename_ended.connect([this](OrxProject* r) { renameEnded(r); });
  row->signal_add_images.connect([this, browser](OrxProject* r, std::vector<std::string> paths) {
    addImagesToProject(*browser, r, paths);
    // The exiftool notice is shown only when the drop carried paths.
    if (!paths.empty()) orx::tellMissingExiftool();
  });
  row->signal_remove_images.connect([this, browser](OrxProject* r, std::vector<std::string> paths) {
    removeImagesFromProject(*browser, r, paths);
  });
  row->signal_prepare.connect([this](OrxProject* r) { prepareProject(r); });
  row->signal_edit.connect([this](OrxProject* r) { editProject(r); });
  row->signal_render.connect([this](OrxProject* r) { renderProject(r); });
  // dragSource_ holds the row a drag started from until it ends, so handleDrop can tell thumbnails
  // moved between rows from files dropped in.
  row->signal_drag_start.connect([this](OrxProject* source) { dragSource_ = source; });
  row->signal_drag_end.connect([this] { dragSource_ = nullptr; });
  row->signal_drop.connect([this](OrxProject* r) { handleDrop(r); });
  row->signal_selection_changed.connect([this](bool) { updateSelection(); });
  return row;
}

void OrxProjectManager::makeRows(OrxProjectBrowser& browser) {
  // Existing rows are deleted first so that loading again does not duplicate them.
  for (OrxProject* row : browser.rows()) delete row;
  orx::ProjectTab& tab = browser.tab();
  orx::Progress* progress = orx::Progress::instance();
  progress->label = _("Loading projects...");
  progress->total = double(tab.projectsTable.size());
  // At most ten progress ticks: 4 projects give 4 ticks, 300 give 10.
  progress->ticks = std::min(progress->total, 10.0);
  progress->step_size = 1;
  progress->start();
  // One index over the images table serves every row's thumbnails.
  const orx::TableIndex records(tab.imagesTable);
  // The pictures of the first rows are read at once, more than a screen shows; the others,
  // thousands in a long list, when they are first drawn.
  constexpr std::size_t picturedRows = 50;
  std::size_t made = 0;
  for (orx::json::Pair& project : tab.projectsTable) {
    OrxProject* row = createProjectRow(project.name);
    const orx::json::Object& object = project.value.getObj();
    // Each value applies only when its read succeeds; otherwise the row keeps its default.
    bool on = false;
    if (orx::readSwitch(object, "Collapsed", on)) row->setCollapsed(on);
    int64_t seconds = 0;
    if (orx::readSeconds(object, "CreationDate", seconds)) row->setCreationTime(seconds);
    if (orx::readSeconds(object, "ModificationDate", seconds)) row->setModificationTime(seconds);
    if (orx::readSwitch(object, "PrepareInclude", on)) row->setPrepareInclude(on);
    if (orx::readSwitch(object, "RenderInclude", on)) row->setRenderInclude(on);
    // A project listed as incomplete keeps its row but with the body inactive.
    if (tab.incompleteProjects.count(project.name)) row->body->deactivate();
    std::vector<std::string> paths;
    for (const orx::json::Value& path : orx::findMember(object, "Images").getArray())
      paths.push_back(path.getStr());
    browser.showThumbnails(row, paths, &records, made++ < picturedRows);
    // Inserting at the end keeps the projects table's order as the child order.
    browser.insertRow(row, browser.children());
    progress->step();
  }
  progress->finish();
}

void OrxProjectManager::clearTabs() {
  for (OrxProjectBrowser* browser : {projectsBrowser, templatesBrowser})
    for (OrxProject* row : browser->rows()) delete row;
  store_.clear();
  // The rows these pointers named are deleted above.
  dragSource_ = nullptr;
  dropTarget_ = nullptr;
  project_.setName("");
  fillTemplateMenu();
}

void OrxProjectManager::loadImagesFiles() {
  for (const std::string& notice : store_.readImagesFiles()) orx::alert(notice);
}

void OrxProjectManager::loadProjectsFiles() {
  for (OrxProjectBrowser* browser : {projectsBrowser, templatesBrowser}) {
    // makeRows builds rows through createProjectRow, which ties each row to current_, so this tab
    // must be shown before its rows are made.
    showTab(browser == templatesBrowser ? 1 : 0);
    const int tab = browser == templatesBrowser ? 1 : 0;
    for (const std::string& notice : store_.readProjectsFile(tab, pathCorrections_))
      orx::alert(notice);
    makeRows(*browser);
  }
  showTab(0);
  fillTemplateMenu();
  reorder();
  // A repair is stored at once (ProjectStore::finishRepair), and so are records the reads
  // corrected: the files keep the uses the projects give and each record's own cache
  // names, not only this run.
  const bool repaired = std::any_of(pathCorrections_.begin(), pathCorrections_.end(),
                                    [](const auto& c) { return !c.second.replacement.empty(); });
  if (!repaired) {
    // Without a repair the files are written only when a read corrected a stored record.
    if (store_.projects().storedRecordsDisagree() || store_.templates().storedRecordsDisagree())
      saveAll();
    return;
  }
  // The rows' values go into their project objects first, so the repair stores them as well.
  projectsBrowser->storeRowValues();
  templatesBrowser->storeRowValues();
  try {
    store_.finishRepair();
  } catch (const orx::ProjectFileError& e) {
    orx::alert(e.what());
  }
}

bool OrxProjectManager::saveAll() {
  // The store writes the project objects, so the rows' values must be taken into them first.
  projectsBrowser->storeRowValues();
  templatesBrowser->storeRowValues();
  try {
    store_.saveAll();
  } catch (const orx::ProjectFileError& e) {
    orx::alert(e.what());
    return false;
  }
  return true;
}

void OrxProjectManager::validateImagePaths() {
  // Cleared so each call starts from no corrections.
  pathCorrections_.clear();
  // A repair killed once its tables were being stored is ended without asking again.
  if (store_.resumeRepair(pathCorrections_)) {
    for (orx::ProjectTab* tab : {&store_.projects(), &store_.templates()})
      orx::collectMissingDirectories(*tab, pathCorrections_);
    return;
  }
  for (orx::ProjectTab* tab : {&store_.projects(), &store_.templates()})
    orx::collectMissingDirectories(*tab, pathCorrections_);
  if (!pathCorrections_.empty()) {
    ValidateImagePathsDialog dialog(pathCorrections_);
    dialog.signal_help.connect(signal_manual.make_slot());
    dialog.fill();
    // The shared file chooser is lent to the dialog and taken back before the dialog ends with
    // this block, since a group deletes its children.
    orx::FileChooser* chooser = orx::FileChooser::instance();
    dialog.add(chooser);
    dialog.show();
    while (dialog.shown()) Fl::wait(1.0);
    dialog.remove(chooser);
  }
  std::string error;
  // startRepair records the corrections; true means they were recorded.
  if (store_.startRepair(pathCorrections_, error)) return;
  orx::alert(_("The moved folders were not repaired, as the repair could not be recorded.") +
             std::string("\n") + error);
  // With every replacement cleared and recorded again, loadProjectsFiles finds no repair to store
  // and the tables keep their old paths.
  for (auto& correction : pathCorrections_) correction.second.replacement.clear();
  store_.startRepair(pathCorrections_, error);
}
