/*
 * Builds one project row and answers its controls: the header's collapse arrow, name field and
 * date boxes, and the body's buttons, batch marks and thumbnail area. User actions end in signals,
 * most of them carrying the row. The receiver does the work and calls back through setName,
 * setCollapsed, the time and mark setters, and addThumbnail or removeThumbnail. The image buttons
 * follow the thumbnail count: attachThumbnail turns them on and removing the last one turns them
 * off. The remove button also follows the selection through updateRemoveButton. A left click on
 * the row's own background toggles its selection.
 */
#include "projects/OrxProject.h"

#include <FL/Fl.H>

#include <ctime>
#include <exception>
#include <optional>

#include "base/i18n.h"
#include "base/shownText.h"
#include "image/model/ImageData.h"
#include "image/model/OrxSharedImage.h"
#include "projects/OrxThumbnail.h"
#include "projects/OrxThumbnailBrowser.h"
#include "projects/cacheFiles.h"
#include "projects/imageMetadata.h"
#include "toolkit/LabelFitting.h"
#include "toolkit/OrxCollapseButton.h"
#include "toolkit/OrxInfoBox.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Check_Button.h"

namespace {

// These are the row backgrounds for the selected and unselected state; setSelected switches
// between them.
constexpr Fl_Color selectedColour = 15;
constexpr Fl_Color normalColour = 49;
// The two heights add up to the expanded row, 20 + 130 = 150, and setCollapsed shrinks the row to
// the header's 20.
constexpr int headerHeight = 20;
constexpr int bodyHeight = 130;
// The buttons' column left of the thumbnails: a translation too long for it takes a smaller
// label size, down to this.
constexpr int smallestButtonLabel = 9;

// A name without a slash is taken as relative to `directory`, so "a.jpg" in "dir" gives
// "dir/a.jpg". A name holding a slash anywhere is used unchanged.
std::string inDirectory(const std::string& directory, const std::string& name) {
  return name.find('/') == std::string::npos ? directory + "/" + name : name;
}

}  // namespace

int OrxNameInput::handle(int event) {
  // The base handler may run callbacks that delete the field, and the tracker keeps this method
  // from touching it afterwards.
  Fl_Widget_Tracker alive(this);
  const int used = Orx_Input::handle(event);
  if (alive.deleted()) return used;
  const bool enter = event == FL_KEYBOARD &&
                     (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter);
  // Focus loss and Enter both count as an end, so an edit ended with Enter reports again when the
  // focus later leaves the field.
  if (event == FL_UNFOCUS || enter) signal_editing_ended.emit();
  // Enter ends the edit here and moves the focus nowhere.
  return enter ? 1 : used;
}

// Child coordinates are absolute. The header and body are fixed at 400 wide, and setCollapsed
// later sizes the row from them, not from W.
OrxProject::OrxProject(int X, int Y, int W) : Orx_Group(X, Y, W, headerHeight + bodyHeight) {
  box(FL_ENGRAVED_BOX);
  color(normalColour);
  { header = new Orx_Group(X, Y, 400, headerHeight);
    { collapseButton = new OrxCollapseButton(X, Y, 20, 20);
      collapseButton->box(FL_ENGRAVED_FRAME);
      collapseButton->labeltype(FL_NORMAL_LABEL);
      collapseButton->labelsize(10);
      collapseButton->align(FL_ALIGN_CENTER);
      // The button's value is read rather than tracked. The list is then asked to restack, since
      // the row's height has changed.
      collapseButton->signal_clicked.connect([this](Fl_Widget*) {
        setCollapsed(collapseButton->value());
        signal_relayout.emit();
      });
    } // OrxCollapseButton* collapseButton
    { nameInput = new OrxNameInput(X + 20, Y, 220, 20);
      nameInput->box(FL_ENGRAVED_BOX);
      nameInput->labelsize(12);
      nameInput->textsize(12);
      nameInput->tooltip(_("Give your project a name."));
      // FL_WHEN_CHANGED fires on every keystroke, so signal_rename pairs the stored name (old)
      // with the field's text (new). name_ itself changes only through setName or rename.
      nameInput->when(FL_WHEN_CHANGED);
      nameInput->signal_changed.connect(
          [this](Fl_Widget*) { signal_rename.emit(this, name_, nameInput->value()); });
      nameInput->signal_editing_ended.connect([this] { signal_rename_ended.emit(this); });
    } // OrxNameInput* nameInput
    { createdBox = new OrxInfoBox(X + 240, Y, 80, 20);
      createdBox->box(FL_ENGRAVED_FRAME);
      createdBox->labelsize(12);
      createdBox->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
      // The box holds a pointer to the member string, so showTime updates the hover text in place
      // without re-pointing it.
      createdBox->hoverText = &createdText_;
    } // OrxInfoBox* createdBox
    { modifiedBox = new OrxInfoBox(X + 320, Y, 80, 20);
      modifiedBox->box(FL_ENGRAVED_FRAME);
      modifiedBox->labelsize(12);
      modifiedBox->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
      modifiedBox->hoverText = &modifiedText_;
    } // OrxInfoBox* modifiedBox
    header->end();
  } // Orx_Group* header
  { body = new Orx_Group(X, Y + headerHeight, 400, bodyHeight);
    { addButton = new Orx_Button(X + 25, Y + 35, 30, 20, "+");
      addButton->tooltip(_("Add images to project."));
      addButton->signal_clicked.connect([this](Fl_Widget*) { chooseImagesToAdd(); });
    } // Orx_Button* addButton
    { removeButton = new Orx_Button(X + 60, Y + 35, 30, 20, "-");
      removeButton->tooltip(_("Remove selected images from project. (Note: this will NOT "
                              "delete the original images.)"));
      // The remove button stays inactive until a thumbnail is selected; see updateRemoveButton.
      removeButton->deactivate();
      removeButton->signal_clicked.connect([this](Fl_Widget*) { removeSelectedImages(); });
    } // Orx_Button* removeButton
    { prepareMark = new Orx_Check_Button(X + 5, Y + 65, 15, 20);
      prepareMark->tooltip(_("Include in next \"Prepare all projects\" run."));
      // Both batch marks start ticked, so a new row is included in the next Prepare all and Render
      // all runs.
      prepareMark->value(1);
    } // Orx_Check_Button* prepareMark
    { prepareButton = new Orx_Button(X + 25, Y + 65, 68, 20, _("Prepare"));
      prepareButton->labelsize(12);
      prepareButton->tooltip(_("Prepare project for faster editing."));
      // Prepare, Edit and Render need images, so setImageButtonsActive enables them when the first
      // thumbnail is attached.
      prepareButton->deactivate();
      prepareButton->signal_clicked.connect([this](Fl_Widget*) { signal_prepare.emit(this); });
    } // Orx_Button* prepareButton
    { editButton = new Orx_Button(X + 25, Y + 90, 68, 20, _("Edit"));
      editButton->labelsize(12);
      editButton->tooltip(_("Edit project."));
      editButton->deactivate();
      editButton->signal_clicked.connect([this](Fl_Widget*) { signal_edit.emit(this); });
    } // Orx_Button* editButton
    { renderMark = new Orx_Check_Button(X + 5, Y + 115, 15, 20);
      renderMark->tooltip(_("Include in next \"Render all projects\" run."));
      renderMark->value(1);
    } // Orx_Check_Button* renderMark
    { renderButton = new Orx_Button(X + 25, Y + 115, 68, 20, _("Render"));
      renderButton->labelsize(12);
      renderButton->tooltip(_("Render HDR and tone mapped image in full size. This is the "
                              "same as saving images in the editor."));
      renderButton->deactivate();
      renderButton->signal_clicked.connect([this](Fl_Widget*) { signal_render.emit(this); });
    } // Orx_Button* renderButton
    // This runs only after the three labels are set, so the translated texts are what get
    // measured.
    orx::shrinkLabelsToFit({prepareButton, editButton, renderButton}, smallestButtonLabel);
    { thumbnails = new OrxThumbnailBrowser(X + 95, Y + 30, 300, 115);
      thumbnails->box(FL_THIN_DOWN_BOX);
      thumbnails->color(51);
      thumbnails->type(Fl_Scroll::VERTICAL_ALWAYS);
      // A drop on the thumbnail area is forwarded with the row, so the receiver knows the target
      // project.
      thumbnails->signal_drop.connect([this] { signal_drop.emit(this); });
    } // OrxThumbnailBrowser* thumbnails
    body->end();
  } // Orx_Group* body
  end();
  // With no resizable child, resizing the row leaves its children's sizes alone, which is what
  // setCollapsed relies on when it changes the height.
  resizable(nullptr);
  // Both dates hold the moment of construction until the setters are called with other values.
  const int64_t now = int64_t(std::time(nullptr));
  setCreationTime(now);
  setModificationTime(now);
}

// The thumbnails are children of the area and go with it. A name field with the focus loses
// it only while the widgets are torn down, after the row's signals: that end of its edit goes
// nowhere.
OrxProject::~OrxProject() { nameInput->signal_editing_ended.clear(); }

void OrxProject::setCollapsed(bool collapsed) {
  // The button's value is set too, so a call from code and a click leave the arrow in the same
  // state.
  collapseButton->value(collapsed ? 1 : 0);
  if (collapsed) {
    body->hide();
    // Only the header's size remains, and the hidden body keeps its own geometry.
    size(header->w(), header->h());
  } else {
    size(header->w(), header->h() + body->h());
    // The body is placed back under the header, wherever the row now stands, before it is shown.
    body->position(x(), y() + header->h());
    body->show();
  }
}

bool OrxProject::collapsed() const { return collapseButton->value() != 0; }

void OrxProject::showTime(int64_t seconds, OrxInfoBox* box, std::string& label,
                          std::string& hover) {
  // localtime_r fails for a time it cannot represent; both texts are then cleared and the box
  // shows nothing.
  const std::time_t t = std::time_t(seconds);
  std::tm local{};
  char buffer[256] = "";
  if (localtime_r(&t, &local)) {
    std::strftime(buffer, sizeof buffer, "%x", &local);
    label = buffer;
    std::strftime(buffer, sizeof buffer, "%x %X", &local);
    hover = buffer;
  } else {
    label.clear();
    hover.clear();
  }
  // `label` is a member string, so the text handed to the box stays alive after this call returns.
  box->label(label.c_str());
  box->redraw();
}

void OrxProject::setCreationTime(int64_t seconds) {
  created_ = seconds;
  showTime(seconds, createdBox, createdLabel_, createdText_);
}

void OrxProject::setModificationTime(int64_t seconds) {
  modified_ = seconds;
  showTime(seconds, modifiedBox, modifiedLabel_, modifiedText_);
}

void OrxProject::setPrepareInclude(bool on) { prepareMark->value(on ? 1 : 0); }
void OrxProject::setRenderInclude(bool on) { renderMark->value(on ? 1 : 0); }
// The marks are read from the check buttons themselves; no separate flag is stored.
bool OrxProject::prepareInclude() const { return prepareMark->value() != 0; }
bool OrxProject::renderInclude() const { return renderMark->value() != 0; }

orx::ProjectRowValues OrxProject::rowValues() const {
  // Values are gathered in the order collapsed, creation, modification, prepare mark, render mark.
  return {collapsed(), created_, modified_, prepareInclude(), renderInclude()};
}

void OrxProject::setSelected(bool selected) {
  selected_ = selected;
  color(selected ? selectedColour : normalColour);
  redraw();
}

void OrxProject::setName(const std::string& name) {
  name_ = name;
  // The field shows orx::shownText of the name, while name_ keeps the name as given; signal_rename
  // reports name_ as the old name.
  nameInput->value(orx::shownText(name).c_str());
}

void OrxProject::addThumbnail(const std::string& directory, orx::json::Pair& record,
                              bool pictureNow) {
  // A path already shown returns early, so the record is neither read nor edited.
  if (findThumbnail(record.name)) return;
  orx::json::Object& fields = record.value.getObj();
  // An empty name skips that file: no thumbnail read, no metadata parsed.
  const std::string thumbnailName = orx::findMember(fields, "thumbnail").getStr();
  const std::string metadataName = orx::findMember(fields, "metadata").getStr();
  std::optional<orx::Image> loaded;
  std::string later, unreadable;
  bool remake = false;
  if (!thumbnailName.empty()) {
    const std::string path = inDirectory(directory, thumbnailName);
    if (!orx::isRegularCacheFile(path)) {
      remake = true;  // gone with a cleaned folder, say, or a link put in its place
    } else if (!pictureNow) {
      later = path;
    } else {
      // A read that throws keeps its message for the thumbnail to show and marks the record's
      // thumbnail name for clearing.
      try {
        loaded.emplace(OrxThumbnail::readPicture(path));
      } catch (const std::exception& e) {
        unreadable = e.what();
        remake = true;
      }
    }
  }
  // The program's own cache file: the next thumbnail job makes it again, without a word.
  if (remake)
    for (orx::json::Pair& field : fields)
      if (field.name == "thumbnail") field.value = std::string();
  // A blank only where no thumbnail was read.
  const orx::Image image = loaded ? *loaded : orx::Image();
  // Metadata is parsed into the image data whether or not a picture was read, so a blank thumbnail
  // still carries it.
  if (!metadataName.empty()) orx::parseMetadataFile(inDirectory(directory, metadataName), *image.data);
  OrxThumbnail* thumbnail = new OrxThumbnail(image);
  thumbnail->path = record.name;
  thumbnail->setImage(image);
  // The failure text appears only when an immediate read threw; a missing file gives no message.
  if (!unreadable.empty()) thumbnail->showFailure(unreadable);
  // `later` is non-empty only when the read was deferred.
  thumbnail->setPictureFile(later);
  // The std::function is copied here, so a remakeThumbnail set after this call does not reach this
  // thumbnail.
  thumbnail->pictureUnusable = remakeThumbnail;
  // Attaching also enables the image buttons and rechecks the remove button.
  attachThumbnail(thumbnail);
}

void OrxProject::attachThumbnail(OrxThumbnail* thumbnail) {
  // The order is connections, size, insertion, then buttons; a thumbnail moved from another row
  // goes through the same path.
  connectThumbnail(thumbnail);
  thumbnail->size(thumbnailEdge, thumbnailEdge);
  thumbnails->addThumbnail(thumbnail);
  setImageButtonsActive(true);
  updateRemoveButton();
}

void OrxProject::connectThumbnail(OrxThumbnail* thumbnail) {
  // Each connection is stored on the thumbnail so that the next row can drop it. Without this, a
  // moved thumbnail would keep updating its old row's remove button and emitting that row's drag
  // signal.
  thumbnail->selectionConnection.disconnect();
  thumbnail->dragStartConnection.disconnect();
  thumbnail->dragEndConnection.disconnect();
  thumbnail->selectionConnection =
      thumbnail->signal_selection_changed.connect([this](bool) { updateRemoveButton(); });
  thumbnail->dragStartConnection =
      thumbnail->signal_drag_start.connect([this] { signal_drag_start.emit(this); });
  // Drag end carries no row, so the row's own signal is connected directly as a slot.
  thumbnail->dragEndConnection = thumbnail->signal_drag_end.connect(signal_drag_end.make_slot());
}

OrxThumbnail* OrxProject::removeThumbnail(const std::string& path) {
  OrxThumbnail* thumbnail = findThumbnail(path);
  if (!thumbnail) return nullptr;
  // The browser only lets go of the widget; nothing is deleted, and the caller takes ownership.
  thumbnails->remove(thumbnail);
  // With no thumbnails left, every image button goes inactive, remove included. Otherwise only the
  // remove button is rechecked, since the removed thumbnail may have been the only one selected.
  if (thumbnails->thumbnailCount() == 0) setImageButtonsActive(false);
  else updateRemoveButton();
  thumbnails->redraw();
  return thumbnail;
}

OrxThumbnail* OrxProject::findThumbnail(const std::string& path) const {
  return thumbnails->findThumbnail(path);
}

std::vector<std::string> OrxProject::thumbnailPaths() const {
  std::vector<std::string> paths;
  // Paths come in the browser's order.
  for (int i = 0; i < thumbnails->thumbnailCount(); ++i)
    paths.push_back(thumbnails->thumbnail(i)->path);
  return paths;
}

void OrxProject::removeSelectedImages() {
  std::vector<std::string> paths;
  for (int i = 0; i < thumbnails->thumbnailCount(); ++i)
    if (thumbnails->thumbnail(i)->selected()) paths.push_back(thumbnails->thumbnail(i)->path);
  // Handlers of signal_remove_images may delete this row; the tracker stops the method from
  // touching it afterwards.
  Fl_Widget_Tracker alive(this);
  if (!paths.empty()) {
    signal_remove_images.emit(this, paths);
    if (alive.deleted()) return;
    // A project that lost images is marked for the next render.
    setRenderInclude(true);
  }
  // This also runs when nothing was selected, bringing the button back in line with the selection.
  updateRemoveButton();
}

void OrxProject::selectAllThumbnails() {
  for (int i = 0; i < thumbnails->thumbnailCount(); ++i) thumbnails->thumbnail(i)->setSelected(true);
}

void OrxProject::updateRemoveButton() {
  bool any = false;
  for (int i = 0; i < thumbnails->thumbnailCount(); ++i) any = any || thumbnails->thumbnail(i)->selected();
  if (any) removeButton->activate();
  else removeButton->deactivate();
}

void OrxProject::chooseImagesToAdd() {
  std::vector<std::string> paths;
  // Without a chooser, or when it is cancelled, `paths` stays empty and an empty list is still
  // emitted; the chooser's result is not used.
  if (chooseImages) chooseImages(paths);
  signal_add_images.emit(this, paths);
}

void OrxProject::setImageButtonsActive(bool active) {
  // The casts give the initializer list a single element type.
  for (Fl_Widget* button : {static_cast<Fl_Widget*>(removeButton), static_cast<Fl_Widget*>(prepareButton),
                            static_cast<Fl_Widget*>(editButton), static_cast<Fl_Widget*>(renderButton)}) {
    if (active) button->activate();
    else button->deactivate();
  }
}

int OrxProject::handle(int event) {
  const int used = Orx_Group::handle(event);
  // Claiming every push, even one no child took, makes FLTK send the matching release to this row.
  if (event == FL_PUSH) return 1;  // also when no child took it: the release comes here
  // A release reaches the row only when the row took the push.
  if (event != FL_RELEASE || used) return used;
  // Only a left click toggles; a release of any other mouse button is consumed with no effect.
  if (Fl::event_button() != FL_LEFT_MOUSE) return 1;
  setSelected(!selected_);
  signal_selection_changed.emit(selected_);
  return 1;
}
