/*
 * Shows a country list in two parts and reports the row picked. On loading, texts of the form
 * "name(+code)" become pairs of name and code: a short common list, and the full list cut into
 * groups by first letter. Table section 0 is the common list and section n is group n - 1, so
 * titles and groups must stay in step: 26 titles for 1 + 25 sections. The cells and the selection
 * both find their row through countryAt, so the country shown is the one reported. A selection
 * tells the delegate first and then pops the page.
 */
#include "screens/partner/ZRRVCountryListViewController.h"

#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"
#include "screens/partner/ZRRVResource.h"

namespace {

using platform::ui::Rect;

// Shared by both labels of a row, so that name and code match in size.
constexpr double kFontSize = 14;
// One step darker than the 248/255 background that the base class gives the page.
constexpr platform::ui::Color kHeaderFill{247 / 255.0, 247 / 255.0, 247 / 255.0, 1};
constexpr platform::ui::Color kSystemGrey{0.56, 0.56, 0.58, 1};
// Serves as the left margin of names and header titles, the gap between the codes and the section
// index, and the unfilled strip at a header's right end; a change moves all of them.
constexpr double kSideInset = 15;
constexpr double kHeaderLabelWidth = 150;

// The platform's value style: the name on the left, the code on the right.
class CountryCell : public platform::ui::TableViewCell {
 public:
  explicit CountryCell(std::string reuseIdentifier)
      : TableViewCell(platform::ui::TableViewCellStyle::value1, std::move(reuseIdentifier)) {}

  // Makes the label on the first call and adds it to the content view just that once; later calls,
  // also after the cell is reused, return the same label. Row setup and layoutSubviews both come
  // through here, so it does not matter which of them runs first.
  const std::shared_ptr<platform::ui::Label>& detailLabel() {
    if (!detail_) {
      detail_ = platform::ui::Label::create();
      detail_->setFont(platform::ui::Font::systemFontOfSize(kFontSize));
      detail_->setTextAlignment(platform::ui::TextAlignment::right);
      contentView()->addSubview(detail_);
    }
    return detail_;
  }

 protected:
  // Sets the frames after the base layout, so they replace any it gave these labels. In a content
  // view 320 wide, half is 160: the name runs from 15 to 190, and the code from 160 to 305 less
  // the width of the section index. The two frames share 160 to 190, and right alignment keeps a
  // short code at the far end.
  void layoutSubviews() override {
    TableViewCell::layoutSubviews();
    const Rect bounds = contentView()->bounds();
    const double half = bounds.size.width / 2;
    textLabel()->setFrame(Rect::make(kSideInset, 0, half + kSideInset, bounds.size.height));
    // Clear of the section index.
    detailLabel()->setFrame(
        Rect::make(half, 0, half - kSideInset - platform::ui::TableView::kSectionIndexWidth, bounds.size.height));
  }

 private:
  // Null until detailLabel() is first called, so it is read through that method.
  std::shared_ptr<platform::ui::Label> detail_;
};

}  // namespace

// Holds one title per table section, in section order. Entry 0 pairs with the common list and
// entries 1 to 25 with the letter groups: A is 1, W is 23, Y is 24 and Z is 25. X is absent
// because no name in the full list begins with it. A new X country without a new title would make
// the X group section 24 under "Y", push the Y group under "Z" and leave the Z group with no
// section.
const std::vector<std::string>& ZRRVCountryListViewController::sectionIndexTitles() {
  // Built on the first call and kept until the program ends, so callers may hold the returned
  // reference.
  static const std::vector<std::string> titles = {"",  "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L",
                                                  "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "Y", "Z"};
  return titles;
}

// These rows appear in section 0 in exactly this order. Each of the countries is in the full list
// too, so it can be picked from two rows. "Brazil(+55)" gives the same pair from both, but
// "中国(+86)" and "China(+86)" give different names with the same code.
const std::vector<std::string>& ZRRVCountryListViewController::commonCountryTexts() {
  static const std::vector<std::string> texts = {"中国(+86)",  "台灣(+886)",     "中國香港(+852)", "Brazil(+55)",
                                                 "India(+91)", "Indonesia(+62)", "Malaysia(+60)"};
  return texts;
}

// Names with the same first letter must stand together, because viewDidLoad compares an entry only
// with the latest group. One "B" name among the "A" names would give the groups A, B, A, B and
// move every group from C onwards two sections away from its title. Codes repeat, as in
// "Canada(+1)" and "United States(+1)", so a code alone does not identify a country.
const std::vector<std::string>& ZRRVCountryListViewController::allCountryTexts() {
  static const std::vector<std::string> texts = {"Afghanistan(+93)",
                                                 "Albania(+355)",
                                                 "Algeria(+213)",
                                                 "American Samoa(+1684)",
                                                 "Andorra(+376)",
                                                 "Angola(+244)",
                                                 "Anguilla(+1264)",
                                                 "Antarctica(+672)",
                                                 "Antigua and Barbuda(+1268)",
                                                 "Argentina(+54)",
                                                 "Armenia(+374)",
                                                 "Aruba(+297)",
                                                 "Australia(+61)",
                                                 "Austria(+43)",
                                                 "Azerbaijan(+994)",
                                                 "Bahamas(+1242)",
                                                 "Bahrain(+973)",
                                                 "Bangladesh(+880)",
                                                 "Barbados(+1246)",
                                                 "Belarus(+375)",
                                                 "Belgium(+32)",
                                                 "Belize(+501)",
                                                 "Benin(+229)",
                                                 "Bermuda(+1441)",
                                                 "Bhutan(+975)",
                                                 "Bolivia(+591)",
                                                 "Bosnia and Herzegovina(+387)",
                                                 "Botswana(+267)",
                                                 "Brazil(+55)",
                                                 "British Virgin Islands(+1284)",
                                                 "Brunei(+673)",
                                                 "Bulgaria(+359)",
                                                 "Burkina Faso(+226)",
                                                 "Burma (Myanmar)(+95)",
                                                 "Burundi(+257)",
                                                 "Cambodia(+855)",
                                                 "Cameroon(+237)",
                                                 "Canada(+1)",
                                                 "Cape Verde(+238)",
                                                 "Cayman Islands(+1345)",
                                                 "Central African Republic(+236)",
                                                 "Chad(+235)",
                                                 "Chile(+56)",
                                                 "China(+86)",
                                                 "Christmas Island(+61)",
                                                 "Cocos (Keeling) Islands(+61)",
                                                 "Colombia(+57)",
                                                 "Comoros(+269)",
                                                 "Cook Islands(+682)",
                                                 "Costa Rica(+506)",
                                                 "Croatia(+385)",
                                                 "Cuba(+53)",
                                                 "Cyprus(+357)",
                                                 "Czech Republic(+420)",
                                                 "Democratic Republic of the Congo(+243)",
                                                 "Denmark(+45)",
                                                 "Djibouti(+253)",
                                                 "Dominica(+1767)",
                                                 "Dominican Republic(+1809)",
                                                 "Ecuador(+593)",
                                                 "Egypt(+20)",
                                                 "El Salvador(+503)",
                                                 "Equatorial Guinea(+240)",
                                                 "Eritrea(+291)",
                                                 "Estonia(+372)",
                                                 "Ethiopia(+251)",
                                                 "Falkland Islands(+500)",
                                                 "Faroe Islands(+298)",
                                                 "Fiji(+679)",
                                                 "Finland(+358)",
                                                 "France(+33)",
                                                 "French Polynesia(+689)",
                                                 "Gabon(+241)",
                                                 "Gambia(+220)",
                                                 "Gaza Strip(+970)",
                                                 "Georgia(+995)",
                                                 "Germany(+49)",
                                                 "Ghana(+233)",
                                                 "Gibraltar(+350)",
                                                 "Greece(+30)",
                                                 "Greenland(+299)",
                                                 "Grenada(+1473)",
                                                 "Guam(+1671)",
                                                 "Guatemala(+502)",
                                                 "Guinea(+224)",
                                                 "Guinea-Bissau(+245)",
                                                 "Guyana(+592)",
                                                 "Haiti(+509)",
                                                 "Holy See (Vatican City)(+39)",
                                                 "Honduras(+504)",
                                                 "Hong Kong(+852)",
                                                 "Hungary(+36)",
                                                 "Iceland(+354)",
                                                 "India(+91)",
                                                 "Indonesia(+62)",
                                                 "Iran(+98)",
                                                 "Iraq(+964)",
                                                 "Ireland(+353)",
                                                 "Isle of Man(+44)",
                                                 "Israel(+972)",
                                                 "Italy(+39)",
                                                 "Ivory Coast(+225)",
                                                 "Jamaica(+1876)",
                                                 "Japan(+81)",
                                                 "Jordan(+962)",
                                                 "Kazakhstan(+7)",
                                                 "Kenya(+254)",
                                                 "Kiribati(+686)",
                                                 "Kosovo(+381)",
                                                 "Kuwait(+965)",
                                                 "Kyrgyzstan(+996)",
                                                 "Laos(+856)",
                                                 "Latvia(+371)",
                                                 "Lebanon(+961)",
                                                 "Lesotho(+266)",
                                                 "Liberia(+231)",
                                                 "Libya(+218)",
                                                 "Liechtenstein(+423)",
                                                 "Lithuania(+370)",
                                                 "Luxembourg(+352)",
                                                 "Macau(+853)",
                                                 "Macedonia(+389)",
                                                 "Madagascar(+261)",
                                                 "Malawi(+265)",
                                                 "Malaysia(+60)",
                                                 "Maldives(+960)",
                                                 "Mali(+223)",
                                                 "Malta(+356)",
                                                 "MarshallIslands(+692)",
                                                 "Mauritania(+222)",
                                                 "Mauritius(+230)",
                                                 "Mayotte(+262)",
                                                 "Mexico(+52)",
                                                 "Micronesia(+691)",
                                                 "Moldova(+373)",
                                                 "Monaco(+377)",
                                                 "Mongolia(+976)",
                                                 "Montenegro(+382)",
                                                 "Montserrat(+1664)",
                                                 "Morocco(+212)",
                                                 "Mozambique(+258)",
                                                 "Namibia(+264)",
                                                 "Nauru(+674)",
                                                 "Nepal(+977)",
                                                 "Netherlands(+31)",
                                                 "Netherlands Antilles(+599)",
                                                 "New Caledonia(+687)",
                                                 "New Zealand(+64)",
                                                 "Nicaragua(+505)",
                                                 "Niger(+227)",
                                                 "Nigeria(+234)",
                                                 "Niue(+683)",
                                                 "Norfolk Island(+672)",
                                                 "North Korea(+850)",
                                                 "Northern Mariana Islands(+1670)",
                                                 "Norway(+47)",
                                                 "Oman(+968)",
                                                 "Pakistan(+92)",
                                                 "Palau(+680)",
                                                 "Panama(+507)",
                                                 "Papua New Guinea(+675)",
                                                 "Paraguay(+595)",
                                                 "Peru(+51)",
                                                 "Philippines(+63)",
                                                 "Pitcairn Islands(+870)",
                                                 "Poland(+48)",
                                                 "Portugal(+351)",
                                                 "Puerto Rico(+1)",
                                                 "Qatar(+974)",
                                                 "Republic of the Congo(+242)",
                                                 "Romania(+40)",
                                                 "Russia(+7)",
                                                 "Rwanda(+250)",
                                                 "Saint Barthelemy(+590)",
                                                 "Saint Helena(+290)",
                                                 "Saint Kitts and Nevis(+1869)",
                                                 "Saint Lucia(+1758)",
                                                 "Saint Martin(+1599)",
                                                 "Saint Pierre and Miquelon(+508)",
                                                 "Saint Vincent and the Grenadines(+1784)",
                                                 "Samoa(+685)",
                                                 "San Marino(+378)",
                                                 "Sao Tome and Principe(+239)",
                                                 "Saudi Arabia(+966)",
                                                 "Senegal(+221)",
                                                 "Serbia(+381)",
                                                 "Seychelles(+248)",
                                                 "Sierra Leone(+232)",
                                                 "Singapore(+65)",
                                                 "Slovakia(+421)",
                                                 "Slovenia(+386)",
                                                 "Solomon Islands(+677)",
                                                 "Somalia(+252)",
                                                 "South Africa(+27)",
                                                 "South Korea(+82)",
                                                 "Spain(+34)",
                                                 "Sri Lanka(+94)",
                                                 "Sudan(+249)",
                                                 "Suriname(+597)",
                                                 "Swaziland(+268)",
                                                 "Sweden(+46)",
                                                 "Switzerland(+41)",
                                                 "Syria(+963)",
                                                 "Taiwan(+886)",
                                                 "Tajikistan(+992)",
                                                 "Tanzania(+255)",
                                                 "Thailand(+66)",
                                                 "Timor-Leste(+670)",
                                                 "Togo(+228)",
                                                 "Tokelau(+690)",
                                                 "Tonga(+676)",
                                                 "Trinidad and Tobago(+1868)",
                                                 "Tunisia(+216)",
                                                 "Turkey(+90)",
                                                 "Turkmenistan(+993)",
                                                 "Turks and Caicos Islands(+1649)",
                                                 "Tuvalu(+688)",
                                                 "Uganda(+256)",
                                                 "Ukraine(+380)",
                                                 "United Arab Emirates(+971)",
                                                 "United Kingdom(+44)",
                                                 "United States(+1)",
                                                 "Uruguay(+598)",
                                                 "US Virgin Islands(+1340)",
                                                 "Uzbekistan(+998)",
                                                 "Vanuatu(+678)",
                                                 "Venezuela(+58)",
                                                 "Vietnam(+84)",
                                                 "Wallis and Futuna(+681)",
                                                 "West Bank(+970)",
                                                 "Yemen(+967)",
                                                 "Zambia(+260)",
                                                 "Zimbabwe(+263)"};
  return texts;
}

// Splits at the last "(" because a name can have brackets of its own: "Burma (Myanmar)(+95)" gives
// "Burma (Myanmar)" and "+95", where the first "(" would have given "Burma" and "Myanmar". The "+"
// stays part of the code.
ZRRVCountry ZRRVCountryListViewController::processOriginCountryString(const std::string& text) {
  const size_t open = text.rfind('(');
  // A text without "(" becomes the name unchanged, with no code. Only the plain bracket counts; a
  // full-width one is not found.
  if (open == std::string::npos) return {text, ""};
  // Spaces just before the bracket are dropped, so "Fiji (+679)" would give the same name as
  // "Fiji(+679)", while spaces inside a name stay. A text that begins with "(" leaves the name
  // empty, which the loop checks before it looks at the last character.
  std::string name = text.substr(0, open);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  std::string code = text.substr(open + 1);
  // Cuts the closing bracket and whatever follows it; without one, the rest of the text is taken
  // as the code.
  if (size_t close = code.find(')'); close != std::string::npos) code.erase(close);
  return {name, code};
}

// Builds the view tree only. The table gets its data source, delegate and cells in viewDidLoad,
// which finds it again by its accessibility identifier, so both places must use kTableId.
std::shared_ptr<platform::ui::View> ZRRVCountryListViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  auto root = platform::ui::View::create(screen);
  // Under the navigation bar.
  const double top = platform::ui::NavigationBar::kStatusBarHeight + platform::ui::NavigationBar::kHeight;
  // The height gives up what the bars take, so that the table ends at the bottom of the screen:
  // with bars of 64 points in total on a screen 667 high, it starts at 64 and is 603 high. The
  // frame is worked out once, from the screen bounds at that time.
  auto table = platform::ui::TableView::create(Rect::make(0, top, screen.size.width, screen.size.height - top));
  table->setAccessibilityIdentifier(kTableId);
  root->addSubview(table);
  return root;
}

// Fills both country arrays before the table gets its data source, so the first question the table
// asks already finds the rows. The arrays are only appended to, never cleared here, so a second
// run on the same page would double the common rows and add a second set of groups.
void ZRRVCountryListViewController::viewDidLoad() {
  ZRRVBaseViewController::viewDidLoad();
  setTitle(ZRRVResource::localizedString("国家或地区"));
  for (const std::string& text : commonCountryTexts()) commonCountryArray_.push_back(processOriginCountryString(text));
  // Groups begin wherever the first character of the name changes.
  for (const std::string& text : allCountryTexts()) {
    // For example, "Albania(+355)" joins the group that "Afghanistan(+93)" opened, and
    // "Bahamas(+1242)" opens the next one.
    ZRRVCountry country = processOriginCountryString(text);
    // The empty check comes first because back() needs a group to exist. front() needs no check,
    // since a new group gets its first country in the same pass. The comparison takes one byte,
    // which is a whole letter for the names in the full list; names beginning with accented
    // letters in UTF-8 could share a first byte and so fall into one group.
    if (otherCountryArray_.empty() ||
        otherCountryArray_.back().front().name.substr(0, 1) != country.name.substr(0, 1)) {
      otherCountryArray_.emplace_back();
    }
    // The country is moved only after its name has been compared, as its strings must not be
    // relied on afterwards.
    otherCountryArray_.back().push_back(std::move(country));
  }
  auto table = platform::ui::outlet<platform::ui::TableView>(view(), kTableId);
  myTableView = table;
  // Without a table the page keeps its title and its filled arrays, and myTableView holds no
  // table.
  if (!table) return;
  table->rowHeight = kRowHeight;
  table->dataSource = selfAs<ZRRVCountryListViewController>();
  table->delegate = selfAs<ZRRVCountryListViewController>();
  // The factory must make CountryCell, because tableViewCellForRowAtIndexPath casts whatever comes
  // back under this identifier to that type without a check.
  table->registerCellForReuseIdentifier(kCellIdentifier, [](const std::string& identifier) {
    return platform::ui::TableViewCell::make<CountryCell>(identifier);
  });
}

// Counts the titles and not the groups, so the answer is 26 whether or not the arrays are filled.
// A title with no group behind it still gets a header, with no rows below it.
std::optional<size_t> ZRRVCountryListViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
  return sectionIndexTitles().size();
}

// Section 0 is dealt with first, since section - 1 would wrap round to a huge index for an
// unsigned 0. With 25 groups, section 25 reads index 24, the last one, and section 26 would report
// no rows.
size_t ZRRVCountryListViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t section) {
  if (section == 0) return commonCountryArray_.size();
  return section <= otherCountryArray_.size() ? otherCountryArray_[section - 1].size() : 0;
}

// Uses the same mapping from section to group as the row count, so the two must change together. A
// section or row out of range gives null, and callers check for it. The pointer leads into the
// page's own arrays and holds only as long as they are not changed; viewDidLoad is the one place
// here that adds to them.
const ZRRVCountry* ZRRVCountryListViewController::countryAt(const platform::ui::IndexPath& path) const {
  const std::vector<ZRRVCountry>* group = nullptr;
  if (path.section == 0) {
    group = &commonCountryArray_;
  } else if (path.section <= otherCountryArray_.size()) {
    group = &otherCountryArray_[path.section - 1];
  }
  return group != nullptr && path.row < group->size() ? &(*group)[path.row] : nullptr;
}

std::shared_ptr<platform::ui::TableViewCell> ZRRVCountryListViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& tableView, const platform::ui::IndexPath& path) {
  // The cast is unchecked and rests on the factory registered in viewDidLoad.
  auto cell = std::static_pointer_cast<CountryCell>(
      tableView.dequeueReusableCellWithIdentifierForIndexPath(kCellIdentifier, path));
  const ZRRVCountry* country = countryAt(path);
  cell->textLabel()->setFont(platform::ui::Font::systemFontOfSize(kFontSize));
  cell->textLabel()->setTextColor(kSystemGrey);
  // Both texts are set every time, even when no country is found, because a reused cell still
  // carries those of its previous row.
  cell->textLabel()->setText(country ? country->name : "");
  cell->detailLabel()->setText(country ? country->code : "");
  return cell;
}

std::optional<std::vector<std::string>> ZRRVCountryListViewController::sectionIndexTitlesForTableView(
    platform::ui::TableView&) {
  // The section count comes from this same list, so a title's position in the index is also its
  // section number: "C" at position 3 stands for section 3, which is group 2.
  return sectionIndexTitles();
}

// Every section has the same height, and tableViewViewForHeaderInSection builds its views with the
// same constant, so the two agree.
std::optional<double> ZRRVCountryListViewController::tableViewHeightForHeaderInSection(platform::ui::TableView&,
                                                                                       size_t) {
  return kHeaderHeight;
}

// Builds a new header on each call, in three layers: a plain container as wide as the table, a
// grey fill, and the title on top. The width is the table's at the time of the call.
std::optional<std::shared_ptr<platform::ui::View>> ZRRVCountryListViewController::tableViewViewForHeaderInSection(
    platform::ui::TableView& tableView, size_t section) {
  const double width = tableView.bounds().size.width;
  auto header = platform::ui::View::create(Rect::make(0, 0, width, kHeaderHeight));
  // The fill stops 15 points short of the right edge, where the section index is drawn: in a table
  // 320 wide it covers 0 to 305.
  auto fill = platform::ui::View::create(Rect::make(0, 0, width - kSideInset, kHeaderHeight));
  fill->setBackgroundColor(kHeaderFill);
  header->addSubview(fill);
  auto label = platform::ui::Label::create(Rect::make(kSideInset, 0, kHeaderLabelWidth, kHeaderHeight));
  label->setFont(platform::ui::Font::boldSystemFontOfSize(12));
  // A clear background lets the grey fill show through behind the title.
  label->setBackgroundColor(platform::ui::Color::clear());
  // The common section takes its title from the module's text table, as its entry among the index
  // titles is not a letter. The other sections show their index letter, and the bounds check gives
  // a section past the last title an empty header instead of reading beyond the list.
  label->setText(section == 0 ? ZRRVResource::localizedString("常用")
                              : (section < sectionIndexTitles().size() ? sectionIndexTitles()[section] : ""));
  header->addSubview(label);
  return header;
}

// Reports the country and closes the page. The delegate hears before the pop starts, so at that
// moment the page has not yet asked to be removed.
void ZRRVCountryListViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView& tableView,
                                                                     const platform::ui::IndexPath& path) {
  // Comes before the lookup, so the highlight is cleared even when the row turns out to have no
  // country.
  tableView.deselectRowAtIndexPath(path, true);
  const ZRRVCountry* country = countryAt(path);
  // With no country there is nothing to report, and the page stays open for another choice.
  if (!country) return;
  // The listener gets the name without its code and the code with its "+", for example "Japan" and
  // "+81". The delegate is held weakly, so it may be gone by now; the page then closes without a
  // report.
  if (auto listener = delegate.lock())
    listener->countryListViewControllerDidSelectedCountryNameCode(country->name, country->code);
  // Not tied to the delegate: a valid choice pops the page whether or not anyone heard it. Outside
  // a navigation controller the page stays where it is.
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
