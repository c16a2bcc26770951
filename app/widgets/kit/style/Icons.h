/*
 * Names the Material Icons ligatures the kit draws and declares how they are drawn. The font is
 * loaded once from the resources; paint() centres a glyph in a rect and mirrors directional names
 * in right-to-left layouts. On an untransformed painter on the GUI thread, each drawn glyph is
 * kept as a picture in a process-wide cache keyed by name, colour, size, sub-pixel offset, pixel
 * ratio, mirroring and text antialiasing, and later calls only copy that picture. A transformed
 * painter, another thread, or a picture too large for the cache draws the glyph as text each time.
 * pixmap() and icon() both draw through paint().
 */
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

// Only referenced through paint(), so a forward declaration is enough here.
class QPainter;

// Icons are glyphs of Debian's Material Icons font (the filled style), drawn by ligature name.
// Use the constants below: a name the font does not know is drawn as the word itself. An
// outline/filled pair is one glyph told apart by colour and scale.
//
//     Icons::paint(painter, rect, Icons::playArrow, Qt::white);
//     button->setIcon(Icons::icon(Icons::pause, Qt::white, 24));
class Icons {
public:
    // Each value is a ligature name the font turns into one glyph. A new constant must also be
    // added to the hand-written list in all() for the gallery and its test to see it.
    static inline const QString playArrow = QStringLiteral("play_arrow");
    static inline const QString pause = QStringLiteral("pause");
    static inline const QString skipNext = QStringLiteral("skip_next");
    static inline const QString skipPrevious = QStringLiteral("skip_previous");
    static inline const QString shuffle = QStringLiteral("shuffle");
    static inline const QString repeat = QStringLiteral("repeat");
    static inline const QString repeatOne = QStringLiteral("repeat_one");
    static inline const QString favorite = QStringLiteral("favorite");
    static inline const QString queueMusic = QStringLiteral("queue_music");
    static inline const QString lyrics = QStringLiteral("lyrics");
    static inline const QString musicNote = QStringLiteral("music_note");
    static inline const QString libraryMusic = QStringLiteral("library_music");
    static inline const QString album = QStringLiteral("album");
    static inline const QString person = QStringLiteral("person");
    static inline const QString people = QStringLiteral("people");
    static inline const QString search = QStringLiteral("search");
    static inline const QString home = QStringLiteral("home");
    static inline const QString settings = QStringLiteral("settings");
    static inline const QString download = QStringLiteral("download");
    static inline const QString fileDownload = QStringLiteral("file_download");
    static inline const QString cloudDownload = QStringLiteral("cloud_download");
    static inline const QString cloudSync = QStringLiteral("cloud_sync");
    static inline const QString sync = QStringLiteral("sync");
    static inline const QString close = QStringLiteral("close");
    static inline const QString add = QStringLiteral("add");
    static inline const QString addCircle = QStringLiteral("add_circle");
    static inline const QString remove = QStringLiteral("remove");
    // Named deleteIcon because delete is a C++ keyword; the ligature is still "delete".
    static inline const QString deleteIcon = QStringLiteral("delete");
    static inline const QString edit = QStringLiteral("edit");
    static inline const QString moreVert = QStringLiteral("more_vert");
    static inline const QString moreHoriz = QStringLiteral("more_horiz");
    // Along with arrowForward, the chevrons, send, login and logout, this is one of the names
    // mirrorsInRightToLeft() reports, so it flips in right-to-left layouts.
    static inline const QString arrowBack = QStringLiteral("arrow_back");
    static inline const QString arrowForward = QStringLiteral("arrow_forward");
    static inline const QString chevronLeft = QStringLiteral("chevron_left");
    static inline const QString chevronRight = QStringLiteral("chevron_right");
    static inline const QString expandMore = QStringLiteral("expand_more");
    static inline const QString expandLess = QStringLiteral("expand_less");
    static inline const QString check = QStringLiteral("check");
    static inline const QString checkCircle = QStringLiteral("check_circle");
    static inline const QString error = QStringLiteral("error");
    static inline const QString warning = QStringLiteral("warning");
    static inline const QString info = QStringLiteral("info");
    static inline const QString help = QStringLiteral("help");
    static inline const QString supportAgent = QStringLiteral("support_agent");
    static inline const QString addPhotoAlternate = QStringLiteral("add_photo_alternate");
    static inline const QString radioButtonUnchecked = QStringLiteral("radio_button_unchecked");
    static inline const QString forum = QStringLiteral("forum");
    static inline const QString description = QStringLiteral("description");
    static inline const QString lightbulb = QStringLiteral("lightbulb");
    static inline const QString bolt = QStringLiteral("bolt");
    static inline const QString bugReport = QStringLiteral("bug_report");
    static inline const QString feedback = QStringLiteral("feedback");
    static inline const QString chatBubble = QStringLiteral("chat_bubble");
    static inline const QString contentCopy = QStringLiteral("content_copy");
    static inline const QString openInNew = QStringLiteral("open_in_new");
    static inline const QString image = QStringLiteral("image");
    static inline const QString blurOn = QStringLiteral("blur_on");
    static inline const QString volumeUp = QStringLiteral("volume_up");
    static inline const QString volumeOff = QStringLiteral("volume_off");
    static inline const QString volumeDown = QStringLiteral("volume_down");
    static inline const QString speed = QStringLiteral("speed");
    static inline const QString equalizer = QStringLiteral("equalizer");
    static inline const QString graphicEq = QStringLiteral("graphic_eq");
    static inline const QString tune = QStringLiteral("tune");
    static inline const QString alarm = QStringLiteral("alarm");
    static inline const QString timer = QStringLiteral("timer");
    static inline const QString bedtime = QStringLiteral("bedtime");
    static inline const QString hourglassEmpty = QStringLiteral("hourglass_empty");
    static inline const QString pictureInPictureAlt = QStringLiteral("picture_in_picture_alt");
    static inline const QString fullscreen = QStringLiteral("fullscreen");
    static inline const QString fullscreenExit = QStringLiteral("fullscreen_exit");
    // The constant's name differs from its ligature "minimize"; callers use the constant, so the
    // drawn glyph follows the string.
    static inline const QString minimizeWindow = QStringLiteral("minimize");
    static inline const QString cropSquare = QStringLiteral("crop_square");
    static inline const QString filterNone = QStringLiteral("filter_none");
    static inline const QString playlistAdd = QStringLiteral("playlist_add");
    static inline const QString playlistPlay = QStringLiteral("playlist_play");
    static inline const QString playlistAddCheck = QStringLiteral("playlist_add_check");
    static inline const QString queue = QStringLiteral("queue");
    static inline const QString folder = QStringLiteral("folder");
    static inline const QString folderOpen = QStringLiteral("folder_open");
    static inline const QString createNewFolder = QStringLiteral("create_new_folder");
    static inline const QString driveFileMove = QStringLiteral("drive_file_move");
    static inline const QString autoAwesome = QStringLiteral("auto_awesome");
    static inline const QString workspacePremium = QStringLiteral("workspace_premium");
    static inline const QString star = QStringLiteral("star");
    static inline const QString verified = QStringLiteral("verified");
    static inline const QString logout = QStringLiteral("logout");
    static inline const QString login = QStringLiteral("login");
    static inline const QString lock = QStringLiteral("lock");
    static inline const QString lockOpen = QStringLiteral("lock_open");
    static inline const QString visibility = QStringLiteral("visibility");
    static inline const QString visibilityOff = QStringLiteral("visibility_off");
    static inline const QString email = QStringLiteral("email");
    static inline const QString vpnKey = QStringLiteral("vpn_key");
    static inline const QString devices = QStringLiteral("devices");
    static inline const QString computer = QStringLiteral("computer");
    static inline const QString adminPanelSettings = QStringLiteral("admin_panel_settings");
    static inline const QString shield = QStringLiteral("shield");
    static inline const QString refresh = QStringLiteral("refresh");
    static inline const QString restartAlt = QStringLiteral("restart_alt");
    static inline const QString update = QStringLiteral("update");
    static inline const QString newReleases = QStringLiteral("new_releases");
    static inline const QString celebration = QStringLiteral("celebration");
    static inline const QString cake = QStringLiteral("cake");
    static inline const QString headphones = QStringLiteral("headphones");
    static inline const QString keyboard = QStringLiteral("keyboard");
    static inline const QString keyboardCommandKey = QStringLiteral("keyboard_command_key");
    static inline const QString videoLibrary = QStringLiteral("video_library");
    static inline const QString smartDisplay = QStringLiteral("smart_display");
    static inline const QString language = QStringLiteral("language");
    static inline const QString translate = QStringLiteral("translate");
    static inline const QString palette = QStringLiteral("palette");
    static inline const QString darkMode = QStringLiteral("dark_mode");
    static inline const QString wallpaper = QStringLiteral("wallpaper");
    static inline const QString storage = QStringLiteral("storage");
    static inline const QString memory = QStringLiteral("memory");
    static inline const QString dns = QStringLiteral("dns");
    static inline const QString wifi = QStringLiteral("wifi");
    static inline const QString link = QStringLiteral("link");
    static inline const QString contentPaste = QStringLiteral("content_paste");
    static inline const QString gavel = QStringLiteral("gavel");
    static inline const QString allInclusive = QStringLiteral("all_inclusive");
    static inline const QString playCircle = QStringLiteral("play_circle");
    static inline const QString ondemandVideo = QStringLiteral("ondemand_video");
    static inline const QString share = QStringLiteral("share");
    static inline const QString upload = QStringLiteral("upload");
    static inline const QString history = QStringLiteral("history");
    static inline const QString schedule = QStringLiteral("schedule");
    static inline const QString sort = QStringLiteral("sort");
    static inline const QString swapVert = QStringLiteral("swap_vert");
    static inline const QString dragHandle = QStringLiteral("drag_handle");
    static inline const QString dragIndicator = QStringLiteral("drag_indicator");
    static inline const QString mic = QStringLiteral("mic");
    static inline const QString trendingUp = QStringLiteral("trending_up");
    static inline const QString insights = QStringLiteral("insights");
    static inline const QString barChart = QStringLiteral("bar_chart");
    static inline const QString leaderboard = QStringLiteral("leaderboard");
    static inline const QString gridView = QStringLiteral("grid_view");
    static inline const QString viewList = QStringLiteral("view_list");
    static inline const QString menu = QStringLiteral("menu");
    static inline const QString accountCircle = QStringLiteral("account_circle");
    static inline const QString manageAccounts = QStringLiteral("manage_accounts");
    static inline const QString personAdd = QStringLiteral("person_add");
    static inline const QString group = QStringLiteral("group");
    static inline const QString dashboard = QStringLiteral("dashboard");
    // Also flips in right-to-left layouts, while media controls such as playArrow and skipNext do
    // not.
    static inline const QString send = QStringLiteral("send");
    static inline const QString done = QStringLiteral("done");
    static inline const QString cancel = QStringLiteral("cancel");
    static inline const QString block = QStringLiteral("block");
    static inline const QString save = QStringLiteral("save");
    static inline const QString libraryAdd = QStringLiteral("library_add");
    static inline const QString musicOff = QStringLiteral("music_off");
    static inline const QString radio = QStringLiteral("radio");
    static inline const QString explore = QStringLiteral("explore");
    static inline const QString queuePlayNext = QStringLiteral("queue_play_next");
    static inline const QString replay = QStringLiteral("replay");

    // Every constant above, in order (the kit's gallery and its test).
    static QStringList all();

    // The icon font's family; loads the font from the resources on first use. Throws
    // std::runtime_error when the font is missing from the resources.
    static QString family();
    // The icon font at `pixelSize`.
    static QFont font(double pixelSize);
    // Arrows and chevrons point the other way in right-to-left languages; media controls do not.
    static bool mirrorsInRightToLeft(const QString& name);
    // Draws the glyph centred in `rect`, as large as the smaller side; mirrored when the
    // painter's layout direction is right to left and the icon is directional.
    static void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color);
    // Draws the icon into a transparent square pixmap `pixelSize` logical pixels wide, with device
    // pixels rounded and at least 1: 24 at ratio 2 gives 48×48. Antialiasing and text antialiasing
    // are switched on before painting, so the cached picture is keyed as antialiased.
    static QPixmap pixmap(const QString& name, int pixelSize, const QColor& color, double devicePixelRatio = 1);
    // Holds the same glyph at pixel ratios 1 and 2, so QIcon picks the sharper one on high-density
    // screens; other ratios are scaled from these.
    static QIcon icon(const QString& name, const QColor& color, int pixelSize = 24);
};
