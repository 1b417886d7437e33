// The board panel's construction, images, layout and appearance settings.
#include "ChessBoarPanel.h"

#include "AnimationThread.h"
#include "GameController.h"
#include "ImageNames.h"
#include "Main.h"

#include <QResizeEvent>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Whole pixels from the float layout: add a half and truncate.
int nearest(float value)
{
    // 16.5 becomes 17 and 16.4 becomes 16. This rounds correctly only from zero upwards, since the
    // cast cuts towards zero.
    return static_cast<int>(value + 0.5f);
}

// The preferred size follows the stone square picture's size.
constexpr int SQUARE_PICTURE_SIZE = 144;

} // namespace

ChessBoarPanel::ChessBoarPanel(GameController& gameController, QWidget* parent)
    : QWidget(parent)
    , controller(gameController)
{
    // Every paint covers the whole panel.
    setAttribute(Qt::WA_OpaquePaintEvent);

    std::mt19937 random(std::random_device {}());
    // Picks stone or the first wooden board; the second wooden one comes only through
    // setBoardKind.
    look.boardKind = std::uniform_int_distribution<int>(0, 1)(random);
    std::uniform_int_distribution<int> variant(0, 3);
    // Each display cell gets its variant once, here, instead of at every repaint.
    for (auto& column : textureVariants) {
        for (uint8_t& cell : column)
            cell = static_cast<uint8_t>(variant(random));
    }
    loadImages();
}

void ChessBoarPanel::loadImages()
{
    std::vector<std::string> missing;
    // Converted once, so that painting scales without converting palettes.
    auto read = [&missing](const char* name, QImage::Format format) {
        // The leading colon makes this a Qt resource path, so the pictures come from the program's
        // resources and not from loose files.
        QString resource = QStringLiteral(":") + QString::fromLatin1(name);
        QImage image(resource);
        if (image.isNull()) {
            // A failed picture stays a null image in its slot, and loading goes on, so that one
            // report can cover all failures.
            missing.push_back(resource.toStdString());
            return image;
        }
        return image.convertToFormat(format);
    };
    for (int set = 0; set < 9; ++set) {
        for (int shade = 0; shade < 2; ++shade)
            squareImages[set][shade] = read(SQUARE_IMAGE_NAMES[set][shade], QImage::Format_RGB32);
    }
    for (int piece = 0; piece < COUNT; ++piece) {
        for (int family = 0; family < 3; ++family) {
            for (int detail = 0; detail < 2; ++detail) {
                // The classic families use one picture for both details.
                if (detail == 1 && family < 2 && !pieceImages[family][0][piece].isNull()) {
                    // QImage shares its pixels between copies until one is changed, so the second
                    // slot costs no second picture. If detail 0 could not be read, detail 1 is
                    // tried under its own name instead.
                    pieceImages[family][1][piece] = pieceImages[family][0][piece];
                    continue;
                }
                pieceImages[family][detail][piece]
                    = read(PIECE_IMAGE_NAMES[family][detail][piece], QImage::Format_ARGB32_Premultiplied);
            }
        }
    }
    for (int button = 0; button < 6; ++button)
        replayImages[button] = read(REPLAY_IMAGE_NAMES[button], QImage::Format_ARGB32_Premultiplied);

    if (missing.empty())
        return;
    // unique drops only neighbouring duplicates, so the names must be sorted first. Two slots can
    // ask for the same picture, which should be counted once.
    std::sort(missing.begin(), missing.end());
    missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
    // One message for all of them; the panel draws plain squares instead.
    std::string text
        = "cannot read " + std::to_string(missing.size()) + (missing.size() == 1 ? " image: " : " images: ");
    constexpr size_t NAMED = 4;
    for (size_t i = 0; i < missing.size() && i < NAMED; ++i)
        text += (i > 0 ? ", " : "") + missing[i];
    // With six names missing, four are listed and the text ends in "and 2 more".
    if (missing.size() > NAMED)
        text += " and " + std::to_string(missing.size() - NAMED) + " more";
    Main::showMessage("ChessBoarPanel: " + text, true);
}

void ChessBoarPanel::setAnimationThread(AnimationThread* thread)
{
    // A plain pointer that the panel does not own. It may be null, which is why the replay buttons
    // test it before they change the tick period.
    ticker = thread;
    if (ticker) {
        ticker->setTickPeriod(50);
        ticker->setTickLimit(50);
    }
}

AnimationThread* ChessBoarPanel::animationThread() const
{
    return ticker;
}

QSize ChessBoarPanel::sizeHint() const
{
    const QImage& stone = squareImages[0][0];
    int w0 = stone.isNull() ? SQUARE_PICTURE_SIZE : stone.width();
    int h0 = stone.isNull() ? SQUARE_PICTURE_SIZE : stone.height();
    // 17/4 and 37/8 are half of 8.5 and 9.25, the panel's measures in squares, so squares get half
    // the picture's size. A picture of 144 pixels gives 612 by 666.
    int w = w0 * 17 / 4;
    int h = h0 * 37 / 8;
    int dpi = logicalDpiY();
    // Scales up with the screen's density: at 120 dpi a width of 612 becomes 765. The maximum
    // keeps a density below 96 from shrinking the panel.
    return { std::max(w, w * dpi / 96), std::max(h, h * dpi / 96) };
}

QSize ChessBoarPanel::minimumSizeHint() const
{
    // Squares of 16 pixels: the board stays readable and no cell is empty.
    return { 136, 148 };
}

void ChessBoarPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutPanel();
}

// Derives every position and font in metrics from the panel's current size. It runs on each
// resize, and the mouse code finds its cells through the same numbers, so drawing and hit areas
// have to change together here.
void ChessBoarPanel::layoutPanel()
{
    metrics.size = size();
    auto panelWidth = static_cast<float>(width());
    auto panelHeight = static_cast<float>(height());

    // The drawn area keeps 34:37, 8.5 squares wide and 9.25 high.
    float areaWidth = panelWidth;
    float areaHeight = 37.0f * panelWidth / 34.0f;
    // The full width is tried first, and the height decides when that gets too tall. A panel of
    // 1000 by 740 would need a height of 1088, so the area becomes 680 by 740.
    if (areaHeight > panelHeight) {
        areaWidth = 34.0f * panelHeight / 37.0f;
        areaHeight = panelHeight;
    }
    // An area 680 wide gives squares of 80, a board of 640 and a margin of 20 on either side.
    float square = 2.0f * areaWidth / 17.0f;
    metrics.squareSize = nearest(square);
    // Rounded from the exact square and not from squareSize, so it can differ from eight whole
    // squares: a square of 10.4 gives squareSize 10 but boardPixels 83.
    metrics.boardPixels = nearest(8.0f * square);
    float margin = (areaWidth - 8.0f * square) / 2.0f;
    metrics.marginSize = nearest(margin);
    float top = (panelHeight - areaHeight) / 2.0f;
    metrics.areaTop = nearest(top);
    float left = margin + (panelWidth - areaWidth) / 2.0f;
    // The margin plus half of the unused width: 20 + 160 = 180 in a panel 1000 wide and 740 high.
    metrics.boardLeft = nearest(left);
    metrics.boardTop = nearest(square + top);
    // Two squares in from the left, the strip's four cells sit centred over the board's eight
    // columns, in the one-square band above it.
    metrics.promotionStripX = nearest(left + 2.0f * square);
    metrics.promotionStripY = metrics.areaTop;

    // Point sizes from the margin's pixels; at least one point, so that a
    // squeezed panel still has valid fonts.
    float points = margin * 72.0f / static_cast<float>(std::max(1, logicalDpiY()));
    metrics.coordinateFont = QFont(QStringLiteral("Arial"));
    metrics.coordinateFont.setPointSize(std::max(1, nearest(points)));
    metrics.infoFont = QFont(QStringLiteral("Arial"));
    metrics.infoFont.setPointSize(std::max(1, nearest(2.0f * points)));
    // The fonts were just built anew and have lost their strategy, so the antialiasing setting
    // must be applied again.
    if (!look.antialiasing) {
        metrics.coordinateFont.setStyleStrategy(QFont::NoAntialias);
        metrics.infoFont.setStyleStrategy(QFont::NoAntialias);
    }

    // Mouse presses are ignored until this is set.
    metrics.done = true;
    update();
}

bool ChessBoarPanel::isAntialiasing() const
{
    return look.antialiasing;
}

void ChessBoarPanel::setAntialiasing(bool on)
{
    look.antialiasing = on;
    QFont::StyleStrategy strategy = on ? QFont::PreferDefault : QFont::NoAntialias;
    // The existing fonts are changed in place, so no new layout is needed; a later layout reads
    // the setting from look.
    metrics.coordinateFont.setStyleStrategy(strategy);
    metrics.infoFont.setStyleStrategy(strategy);
}

bool ChessBoarPanel::isBilinearFiltering() const
{
    return look.bilinearFiltering;
}

void ChessBoarPanel::setBilinearFiltering(bool on)
{
    look.bilinearFiltering = on;
}

int ChessBoarPanel::imageDetail() const
{
    return look.imageDetail;
}

void ChessBoarPanel::setImageDetail(int detail)
{
    // Values out of range move to the nearest end, as pieceImages has just two detail slots per
    // family.
    look.imageDetail = std::clamp(detail, 0, 1);
}

int ChessBoarPanel::boardKind() const
{
    return look.boardKind;
}

void ChessBoarPanel::setBoardKind(int kind)
{
    look.boardKind = std::clamp(kind, static_cast<int>(BOARD_STONE), static_cast<int>(BOARD_WOODEN2));
}

int ChessBoarPanel::pieceSet() const
{
    return look.pieceSet;
}

void ChessBoarPanel::setPieceSet(int set)
{
    look.pieceSet = std::clamp(set, static_cast<int>(PIECES_CLASSIC1), static_cast<int>(PIECES_3D_BIG));
}

bool ChessBoarPanel::isReversed() const
{
    return reversed;
}

void ChessBoarPanel::toggleReversed()
{
    reversed = !reversed;
    update();
}

void ChessBoarPanel::setReversed(bool on)
{
    reversed = on;
    update();
}

PanelMode ChessBoarPanel::mode() const
{
    return panelMode;
}

void ChessBoarPanel::setMode(PanelMode newMode)
{
    panelMode = newMode;
    // A change of mode also sets the replay flag: REPLAY and ANALYSE begin playing at once, GAME
    // and EDIT_BOARD end it. Relaxed order is enough because the flag publishes no other data.
    playing.store(newMode == PanelMode::REPLAY || newMode == PanelMode::ANALYSE, std::memory_order_relaxed);
    update();
}

bool ChessBoarPanel::isPlaying() const
{
    return playing.load(std::memory_order_relaxed);
}

void ChessBoarPanel::setPlaying(bool on)
{
    playing.store(on, std::memory_order_relaxed);
}

void ChessBoarPanel::cancelInput()
{
    // Forgets a drag, a waiting promotion and a half-made strip click together. Only the panel's
    // own state changes; the controller is not told.
    dragging = false;
    promotionPending = false;
    stripPressCell = -1;
    update();
}

// Upper case is White and lower case is Black. Any other character, such as one for an empty
// square, gives -1, so callers must check before using the result as an index.
int ChessBoarPanel::pieceFromChar(char c)
{
    switch (c) {
    case 'P':
        return WHITE_PAWN;
    case 'R':
        return WHITE_ROOK;
    case 'N':
        return WHITE_KNIGHT;
    case 'B':
        return WHITE_BISHOP;
    case 'Q':
        return WHITE_QUEN;
    case 'K':
        return WHITE_KING;
    case 'p':
        return BLACK_PAWN;
    case 'r':
        return BLACK_ROOK;
    case 'n':
        return BLACK_KNIGHT;
    case 'b':
        return BLACK_BISHOP;
    case 'q':
        return BLACK_QUEN;
    case 'k':
        return BLACK_KING;
    default:
        return -1;
    }
}

int ChessBoarPanel::pieceAtDisplay(int column, int row) const
{
    if (column < 0 || column > 7 || row < 0 || row > 7)
        return -1;
    // A reversed board is turned by half a circle, so both coordinates flip: display cell (0, 0),
    // at the bottom left, then shows board square (7, 7).
    if (reversed)
        return pieceFromChar(controller.pieceAt(7 - column, 7 - row));
    return pieceFromChar(controller.pieceAt(column, row));
}

bool ChessBoarPanel::isDragging() const
{
    return dragging;
}

bool ChessBoarPanel::isPromotionPending() const
{
    return promotionPending;
}

bool ChessBoarPanel::isAnimating() const
{
    return slide.running;
}

int ChessBoarPanel::animRemaining() const
{
    return slide.remaining;
}

int ChessBoarPanel::textureVariant(int column, int row) const
{
    // The mask wraps any index into 0..7, so 8 reads cell 0 and -1 reads cell 7, and the access
    // stays inside the array.
    return textureVariants[column & 7][row & 7];
}
