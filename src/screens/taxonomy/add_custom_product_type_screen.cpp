/*
 * Builds the form for a shop's own product type and saves it under a cloud subcategory. The
 * constructor makes the widgets once; after that arrange() fits them to the window's width and
 * redraw() repaints them from m_chosenSub, m_chosenCat and m_saving, so a change to one of those
 * needs a redraw(). init() loads the cloud categories and the shop's own nodes, and save() later
 * searches those lists to find or make the nodes the new type hangs from. The subcategory comes
 * from the constructor, where it is then fixed, or from the picker through applyPickerResult().
 */
#include "screens/taxonomy/add_custom_product_type_screen.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/inventory_services.h"
#include "screens/taxonomy/select_subcategory_screen.h"
#include "screens/taxonomy/taxonomy_tile.h"
#include "widgets/form_block.h"
#include "widgets/loading_pane.h"
#include "services/taxonomy/taxonomy_service.h"
#include "services/taxonomy/vendor_taxonomy_service.h"
#include "utils/app_exception.h"
#include "widgets/plain_label.h"
#include "widgets/run_async.h"
#include "widgets/scroll_page.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"
#include "widgets/flush_layout.h"
#include "widgets/rule_line.h"

namespace {

// Returned without a parent: the layout it is added to takes ownership, and the same goes for
// extra, which sits last in the card and may be null.
QWidget* blueCard(const QString& title, const QString& text, QWidget* extra = nullptr) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("blueCard"));
    theme::setRole(card, Role::toneSweep, tone::accent);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 20, 20, 20);
    auto* icon = plainLabel(QStringLiteral("🗂"), nullptr, Role::headline);
    column->addWidget(icon);
    auto* heading = plainLabel(title, nullptr, Role::title);
    column->addWidget(heading);
    auto* body = new QLabel(text);
    body->setWordWrap(true);
    column->addWidget(body);
    if (extra) column->addWidget(extra);
    return card;
}

// The steps come from a fixed table, one row each; a new step needs only a new entry. The texts
// are plain char literals, hence the fromUtf8 calls, without which the emoji would depend on the
// default decoding.
QWidget* guideSteps() {
    auto* steps = new QWidget;
    auto* column = new QVBoxLayout(steps);
    column->setContentsMargins(0, 12, 0, 0);
    column->addWidget(ruleLine(nullptr, false));
    const struct {
        const char* icon;
        const char* title;
        const char* text;
    } rows[] = {
        {"📝", "Product Type Name", "Provide a clear, unique identifier for your catalog items."},
        {"🌳", "Taxonomy Alignment", "Select a matching parent subcategory to inherit attributes and search index."},
        {"☁", "Immediate Sync", "Saves locally and triggers background updates to keep all devices updated."},
    };
    for (const auto& r : rows) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QString::fromUtf8(r.icon)));
        auto* texts = new QVBoxLayout;
        auto* title = plainLabel(QString::fromUtf8(r.title), nullptr, Role::strong);
        auto* text = new QLabel(QString::fromUtf8(r.text));
        text->setWordWrap(true);
        texts->addWidget(title);
        texts->addWidget(text);
        // The stretch gives the texts all the spare width, so the icon stays narrow and the
        // wrapped line breaks as late as it can.
        row->addLayout(texts, 1);
        column->addLayout(row);
    }
    return steps;
}

// Blank input becomes no value instead of an empty string: "  " gives none, " long grain " gives
// "long grain".
std::optional<QString> trimmedOrNone(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

} // namespace

// Whether a subcategory was passed in is noted once in the const m_fixedChoice, so later changes
// to m_chosenSub cannot turn a fixed parent into a free one. The widgets and connections must all
// be in place before the last two calls, since both reach into them.
AddCustomProductTypeScreen::AddCustomProductTypeScreen(AppContext& context, std::optional<SubCategory> initialSubcategory,
                                                       std::optional<Category> initialCategory, QWidget* parent)
    : TaxonomyPage(parent), m_ctx(context), m_fixedChoice(initialSubcategory.has_value()),
      m_chosenSub(std::move(initialSubcategory)), m_chosenCat(std::move(initialCategory)) {
    setObjectName(QStringLiteral("AddCustomProductTypeScreen"));
    auto* outer = flushColumn(this);
    m_pages = taxonomyLoadingPane(tone::accent, 32, QStringLiteral("Failed to load taxonomies:\n"));
    outer->addWidget(m_pages);

    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("customTypeForm"));
    form->setAttribute(Qt::WA_StyledBackground);
    theme::setRole(form, Role::pageGround);
    auto* formOuter = flushColumn(form);
    // Handed to taxonomyAppBar to be filled in; the connect further down relies on it pointing at
    // the bar's button.
    QPushButton* back = nullptr;
    formOuter->addWidget(taxonomyAppBar(QStringLiteral("Custom Product Type"), back));

    auto* scroll = scrollPage();
    auto* page = new QWidget;
    auto* pageColumn = new QVBoxLayout(page);
    // The stretches on both sides have factor 0 against the area's 100, so the area takes the full
    // width until it meets the maximum set in arrange(), and only the rest is split between the
    // sides. With 1500 to share and a maximum of 1100, about 200 is left on each side.
    auto* centred = new QHBoxLayout;
    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("formArea"));
    // Starts as a column; arrange() turns the direction when the guide is to stand beside the
    // form.
    m_body = new QBoxLayout(QBoxLayout::TopToBottom, area);
    centred->addStretch();
    centred->addWidget(area, 100);
    centred->addStretch();
    pageColumn->addLayout(centred);
    pageColumn->addStretch();
    scroll->setWidget(page);
    formOuter->addWidget(scroll, 1);

    // The guide and the header below introduce the same form; arrange() shows the guide on wide
    // windows and the header on the others, not both.
    m_guide = blueCard(QStringLiteral("Setup Custom Product Type"),
                       QStringLiteral("Add specialized products to your store inventory while keeping taxonomy "
                                      "alignment with local and cloud syncing standards."),
                       guideSteps());
    m_header = blueCard(QStringLiteral("Create Custom Type"),
                        QStringLiteral("Define a new custom product type inside your catalog to customize inventory "
                                       "tracking. Select a matching parent subcategory to sync correctly."));

    m_formCard = new QFrame;
    m_formCard->setObjectName(QStringLiteral("formCard"));
    theme::setRole(m_formCard, Role::card);
    auto* card = new QVBoxLayout(m_formCard);
    m_errorBox = new QFrame;
    m_errorBox->setObjectName(QStringLiteral("errorBox"));
    theme::setRole(m_errorBox, Role::tintCard, tone::danger);
    auto* errorRow = new QHBoxLayout(m_errorBox);
    errorRow->addWidget(plainLabel(QStringLiteral("⚠"), nullptr, Role::toneText, tone::dangerDeep));
    m_errorLabel = plainLabel(QString(), nullptr, Role::toneText, tone::dangerDeep);
    m_errorLabel->setWordWrap(true);
    errorRow->addWidget(m_errorLabel, 1);
    // Hidden explicitly from the start, because errorText() reads this flag to tell whether there
    // is a message.
    m_errorBox->hide();
    card->addWidget(m_errorBox);
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setPlaceholderText(QStringLiteral("e.g., Premium Basmati Rice"));
    m_description = new QPlainTextEdit;
    m_description->setObjectName(QStringLiteral("description"));
    m_description->setPlaceholderText(QStringLiteral("Provide details about this custom product type..."));
    // Room for three lines of text plus 16 pixels for the frame and margins: a line spacing of 20
    // gives 76.
    m_description->setFixedHeight(m_description->fontMetrics().lineSpacing() * 3 + 16);
    // Tab moves on to the next field; by default a text edit would insert a tab character.
    m_description->setTabChangesFocus(true);
    // The choice box is a button with a layout of its own: two labels and, at the end, the clear
    // button. The clear button is a child that takes its own clicks, so clearing does not open the
    // picker as well.
    m_choice = new QPushButton;
    m_choice->setObjectName(QStringLiteral("choiceBox"));
    auto* choiceRow = new QHBoxLayout(m_choice);
    auto* choiceTexts = new QVBoxLayout;
    m_choiceTitle = plainLabel(QString(), nullptr);
    m_choiceLine = plainLabel(QString(), nullptr);
    choiceTexts->addWidget(m_choiceTitle);
    choiceTexts->addWidget(m_choiceLine);
    choiceRow->addLayout(choiceTexts, 1);
    m_clearChoice = new QPushButton(QStringLiteral("✕"));
    m_clearChoice->setObjectName(QStringLiteral("clearChoice"));
    m_clearChoice->setToolTip(QStringLiteral("Clear"));
    m_clearChoice->setFlat(true);
    choiceRow->addWidget(m_clearChoice);
    // A push button takes its size hint from its own text, which is empty here, and not from the
    // layout inside it; the minimum height keeps room for the two labels.
    m_choice->setMinimumHeight(60);
    card->addWidget(
        new FormBlock({{QStringLiteral("name"), QStringLiteral("PRODUCT TYPE NAME"), m_name},
                       {QStringLiteral("description"), QStringLiteral("DESCRIPTION (OPTIONAL)"), m_description},
                       {QStringLiteral("parent"), QStringLiteral("PARENT SUBCATEGORY"), m_choice}},
                      m_formCard));

    m_save = new QPushButton(QStringLiteral("Save Product Type"));
    m_save->setObjectName(QStringLiteral("save"));
    m_save->setFixedHeight(54);

    m_formColumn = new QWidget;
    auto* formColumn = flushColumn(m_formColumn);
    formColumn->addWidget(m_header);
    formColumn->addWidget(m_formCard);
    formColumn->addWidget(m_save);
    // The guide and the form share the width 5 to 6 when side by side, so at the full 1100 they
    // get roughly 500 and 600.
    m_body->addWidget(m_guide, 5);
    m_body->addWidget(m_formColumn, 6);
    m_pages->setContent(form);

    connect(back, &QPushButton::clicked, this, [this] {
        if (AppRouter* router = AppRouter::of(this)) router->maybePop();
    });
    // Connected before init() runs at the end of the constructor, so that the first load is
    // already covered by both signals.
    connect(m_pages, &LoadingPane::retryRequested, this, &AddCustomProductTypeScreen::init);
    connect(m_pages, &LoadingPane::settled, this, &AddCustomProductTypeScreen::settled);
    connect(m_save, &QPushButton::clicked, this, &AddCustomProductTypeScreen::save);
    connect(m_choice, &QPushButton::clicked, this, &AddCustomProductTypeScreen::pickSubcategory);
    // Category and subcategory are dropped together, so no category is left over from an earlier
    // choice. redraw() hides this button when the parent is fixed, so a fixed choice is not
    // cleared from here.
    connect(m_clearChoice, &QPushButton::clicked, this, [this] {
        m_chosenSub.reset();
        m_chosenCat.reset();
        redraw();
    });
    arrange();
    init();
}

// Asks isHidden() and not isVisible(): a box inside a page that is not on screen counts as not
// visible even when it has a message to show.
QString AddCustomProductTypeScreen::errorText() const { return m_errorBox->isHidden() ? QString() : m_errorLabel->text(); }
// Reads the label as it stands, whatever the pane's state; loadError() is the one that answers
// only for a failed load.
QString AddCustomProductTypeScreen::loadErrorText() const { return m_pages->failureLabel()->text(); }
// An empty text hides the box, which is how save() clears the last message.
void AddCustomProductTypeScreen::setError(const QString& text) {
    m_errorLabel->setText(text);
    m_errorBox->setVisible(!text.isEmpty());
}

// Nothing below the guard runs unless takeLayout accepts the name for this width. "wide" puts
// guide and form side by side within 1100, "medium" keeps one column within 550, and the remaining
// case has no limit. The card's margins are 12 in the "narrow" layout and 24 in the others.
void AddCustomProductTypeScreen::arrange() {
    const QString name = widthName(width());
    if (!takeLayout(name)) return;
    auto* area = m_formColumn->parentWidget();
    const bool wide = name == QStringLiteral("wide");
    m_body->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_guide->setVisible(wide);
    m_header->setVisible(!wide);
    area->setMaximumWidth(wide ? 1100 : name == QStringLiteral("medium") ? 550 : QWIDGETSIZE_MAX);
    const bool compact = name == QStringLiteral("narrow");
    m_formCard->layout()->setContentsMargins(compact ? 12 : 24, compact ? 12 : 24, compact ? 12 : 24, compact ? 12 : 24);
}

// Sets every state-dependent property in both branches, so it can be called at any time and in any
// order of changes.
void AddCustomProductTypeScreen::redraw() {
    if (m_chosenSub) {
        m_choiceTitle->setText(QStringLiteral("✓ ") + m_chosenSub->name);
        theme::setRole(m_choiceTitle, Role::strong, tone::successDeep);
        // "General" is only a display text for a subcategory whose category was not supplied;
        // save() still looks for the real one by its id and refuses if there is none.
        m_choiceLine->setText(QStringLiteral("Category: ") + (m_chosenCat ? m_chosenCat->name : QStringLiteral("General")));
        m_choiceLine->show();
        theme::setRole(m_choice, Role::pickedButton, tone::success);
    } else {
        m_choiceTitle->setText(QStringLiteral("🔍 Tap to select a parent subcategory...  ›"));
        theme::setRole(m_choiceTitle, Role::muted);
        m_choiceLine->hide();
        theme::setRole(m_choice, Role::cardButton);
    }
    // With a fixed parent the clear button is hidden and the box disabled. Otherwise the box stays
    // usable after a choice, so another subcategory can be picked directly.
    m_clearChoice->setVisible(m_chosenSub && !m_fixedChoice);
    m_choice->setEnabled(!m_fixedChoice || !m_chosenSub);
    // While a save runs the button changes its text and colour but is not disabled; it is the
    // m_saving test in save() that drops a second click.
    m_save->setText(m_saving ? QStringLiteral("Saving…") : QStringLiteral("Save Product Type"));
    theme::setRole(m_save, Role::primaryAction, m_saving ? tone::inkFaint : tone::accent);
}

// Runs on opening and again on each retry. The redraw comes first so that the form matches the
// present choice before any answer arrives.
void AddCustomProductTypeScreen::init() {
    redraw();
    // Carries the three lists from the loading function to the one that stores them, so the first
    // never writes to the screen's members.
    struct Loaded {
        std::vector<Category> global;
        std::vector<ShopCategory> categories;
        std::vector<ShopSubcategory> subcategories;
    };
    AppContext* ctx = &m_ctx;
    m_pages->load(
        [ctx] {
            const auto svc = ctx->inventory().vendorTaxonomy();
            Loaded l;
            l.global = ctx->inventory().taxonomy().getGlobalCategories();
            // One call gives both the shop's categories and its subcategories; they are moved out
            // of the tree to spare a copy.
            ShopTree tree = svc->getShopTree();
            l.categories = std::move(tree.categories);
            l.subcategories = std::move(tree.subcategories);
            return l;
        },
        [this](Loaded loaded) {
            // Kept for save(), which looks up the cloud category and the shop's existing nodes
            // here instead of asking for them again.
            m_globalCategories = std::move(loaded.global);
            m_shopCategories = std::move(loaded.categories);
            m_shopSubcategories = std::move(loaded.subcategories);
            redraw();
            return true;
        });
}

bool AddCustomProductTypeScreen::isLoading() const { return m_pages->state() == LoadingPane::State::busy; }

std::optional<QString> AddCustomProductTypeScreen::loadError() const {
    if (m_pages->state() != LoadingPane::State::failed) return std::nullopt;
    return m_pages->failureText();
}

// No answer means the picker was left without a choice, and the present one stands. Otherwise both
// parts are replaced, the category even by none, so that it cannot belong to a subcategory chosen
// earlier.
void AddCustomProductTypeScreen::applyPickerResult(std::optional<SubcategoryChoice> choice) {
    if (!choice) return;
    m_chosenSub = choice->sub;
    m_chosenCat = choice->cat;
    redraw();
}

// Checks the form first, name before subcategory, and shows one message at a time. The real work
// then runs through runAsync on copies of the form's values, and m_saving blocks a second start
// until the result is in.
void AddCustomProductTypeScreen::save() {
    if (m_saving) return;
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) return setError(QStringLiteral("Product type name is required"));
    if (!m_chosenSub) return setError(QStringLiteral("Please select a subcategory"));
    // Set before the work starts; the redraw() below turns it into the button's "Saving…" state.
    m_saving = true;
    setError(QString());
    redraw();
    AppContext* ctx = &m_ctx;
    QPointer<QPlainTextEdit> description(m_description);
    const SubCategory sub = *m_chosenSub;
    // Holds copies of the choice and of the loaded lists and touches no widget, so what happens on
    // the form meanwhile does not change what is written. The steps go from parent to child,
    // because each needs the row id of the one before.
    auto work = [ctx, name, sub, chosenCat = m_chosenCat, global = m_globalCategories, categories = m_shopCategories,
                 subs = m_shopSubcategories](std::optional<QString> descriptionText) {
        // Comes before anything is written: a name already taken under this cloud subcategory ends
        // the save with no category or subcategory copied into the shop for nothing.
        if (!ctx->inventory().taxonomy().checkProductTypeUniqueness(sub.remoteId, name))
            throw AppException(QStringLiteral("Product type name already exists under this subcategory (server check)"));
        const auto svc = ctx->inventory().vendorTaxonomy();
        // The chosen category is used when there is one. Otherwise the cloud category is the one
        // whose remoteId equals the subcategory's categoryId: a subcategory with categoryId 7
        // needs a category with remoteId 7. Finding none also ends the save before the first
        // write.
        std::optional<Category> category = chosenCat;
        if (!category)
            for (const Category& c : global)
                if (c.remoteId == sub.categoryId) {
                    category = c;
                    break;
                }
        if (!category) throw AppException(QStringLiteral("Exception: Category for subcategory not found"));
        // The shop's nodes keep the cloud id as text, so the number is turned into its decimal
        // form before comparing: 7 is looked for as "7".
        const QString categoryLink = QString::number(category->remoteId);
        // The shop's nodes linked to the cloud's, by their row ids; the missing ones are made.
        std::optional<qint64> shopCategoryId;
        // Nodes marked deleted are passed over, so a type is not hung under a category the shop
        // has removed.
        for (const ShopCategory& node : categories)
            if (!node.isDeleted && node.globalCategoryId == categoryLink) {
                shopCategoryId = node.id;
                break;
            }
        // The copy's row id is needed further down as the parent of a new subcategory.
        if (!shopCategoryId) shopCategoryId = svc->copyFromGlobalCategory(categoryLink, category->name).id;
        const QString subLink = QString::number(sub.remoteId);
        std::optional<qint64> shopSubId;
        // Matched by the cloud link alone. The shop category found above plays a part only when
        // the subcategory has to be created.
        for (const ShopSubcategory& node : subs)
            if (!node.isDeleted && node.globalSubcategoryId == subLink) {
                shopSubId = node.id;
                break;
            }
        // shopCategoryId holds a value by now, found or just created, so it can be dereferenced.
        // The new node gets the cloud id as its link, which is what a later search of this kind
        // goes by.
        if (!shopSubId)
            shopSubId = svc->createSubcategory(*shopCategoryId, sub.name, sub.description, subLink, false).id;
        // Written last, since it needs the shop subcategory's row id.
        svc->createProductType(name, *shopSubId, descriptionText);
    };
    // Name and description are taken as they stand when the save starts.
    const std::optional<QString> descriptionText = trimmedOrNone(m_description->toPlainText());
    // The second function ends the save either way. A refusal thrown in the work arrives here as a
    // result that is not ok.
    runAsync(this, [work, descriptionText] { work(descriptionText); }, [this, name](AsyncResult<void> result) {
        // Reset before the outcome is looked at, so that a refused save can be tried again.
        m_saving = false;
        if (!result.ok()) {
            // The form keeps its texts and its choice; only the message is added and the button
            // restored.
            setError(result.message());
            redraw();
            Q_EMIT settled();
            return;
        }
        // Fetched while this page is still in place: after maybePop() the message needs a widget
        // that does not go away with the page.
        QWidget* below = window();
        Q_EMIT settled();
        // Without a router the page stays where it is, and the message is still shown.
        if (AppRouter* router = AppRouter::of(this)) router->maybePop();
        SnackBar::show(below, QStringLiteral("Custom product type \"") + name + QStringLiteral("\" created successfully"),
                       SnackBar::Kind::success, 2000);
    });
}

// The guard repeats the condition under which redraw() disables the box, so a fixed parent holds
// however this is called.
void AddCustomProductTypeScreen::pickSubcategory() {
    if (m_fixedChoice && m_chosenSub) return;
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    // The picker may answer after this page has been destroyed; the guarded pointer is then null
    // and the answer is dropped.
    QPointer<AddCustomProductTypeScreen> self(this);
    router->pushScreen(new SelectSubcategoryScreen(m_ctx), [self](std::optional<SubcategoryChoice> choice) {
        if (self) self->applyPickerResult(choice);
    });
}
