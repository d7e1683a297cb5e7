// Vertical forms through HarfBuzz: the face's tables are handed over from Qt and each character is shaped
// once for top-to-bottom writing; the answers are kept per face.
#include "platform/VerticalForms.h"

#include "platform/FontMeasures.h"

#include <hb.h>

namespace {

// The face's tables as Qt reads them; HarfBuzz asks for them by tag.
hb_blob_t* referenceTable(hb_face_t*, hb_tag_t tag, void* user)
{
    const auto* font = static_cast<const QRawFont*>(user);
    if (tag == 0)
        return hb_blob_get_empty();
    const char name[4] = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag)};
    auto* bytes = new QByteArray(font->fontTable(name));
    if (bytes->isEmpty()) {
        delete bytes;
        return hb_blob_get_empty();
    }
    return hb_blob_create(bytes->constData(), uint(bytes->size()), HB_MEMORY_MODE_READONLY, bytes,
                          [](void* data) { delete static_cast<QByteArray*>(data); });
}

QString faceKey(const QRawFont& font)
{
    return font.familyName() + u'/' + font.styleName() + u'/' + QString::number(font.weight()) + u'/' +
           QString::number(int(font.style()));
}

} // namespace

TVerticalForms::TVerticalForms(const QRawFont& face) : m_font(face)
{
    m_face = hb_face_create_for_tables(referenceTable, &m_font, nullptr);
    m_hbFont = hb_font_create(m_face);
}

TVerticalForms::~TVerticalForms()
{
    hb_font_destroy(m_hbFont);
    hb_face_destroy(m_face);
}

std::shared_ptr<TVerticalForms> TVerticalForms::Of(const QRawFont& font)
{
    if (!font.isValid())
        return nullptr;
    // Each thread keeps its own faces (Qt's fonts are per thread); the few faces in use are kept.
    struct Faces
    {
        QHash<QString, std::shared_ptr<TVerticalForms>> forms;
        int generation = -1;
    };
    thread_local Faces faces;
    if (faces.generation != TFontMeasures::FontsGeneration()) {
        faces.forms.clear();
        faces.generation = TFontMeasures::FontsGeneration();
    }
    const QString key = faceKey(font);
    auto it = faces.forms.find(key);
    if (it == faces.forms.end()) {
        if (faces.forms.size() >= 64)
            faces.forms.clear();
        it = faces.forms.insert(key, std::make_shared<TVerticalForms>(font));
    }
    return *it;
}

quint32 TVerticalForms::Glyph(char32_t ch)
{
    const auto it = m_forms.constFind(ch);
    if (it != m_forms.cend())
        return *it;
    quint32 form = 0;
    const QList<quint32> nominal = m_font.glyphIndexesForString(QString::fromUcs4(&ch, 1));
    if (nominal.size() == 1 && nominal[0] != 0) {
        hb_buffer_t* buffer = hb_buffer_create();
        const uint32_t text = ch;
        hb_buffer_add_utf32(buffer, &text, 1, 0, 1);
        hb_buffer_set_direction(buffer, HB_DIRECTION_TTB);
        hb_buffer_set_script(buffer, HB_SCRIPT_HAN);
        hb_buffer_set_language(buffer, hb_language_from_string("ja", -1));
        const hb_feature_t features[] = {{HB_TAG('v', 'e', 'r', 't'), 1, 0, uint(-1)},
                                         {HB_TAG('v', 'r', 't', '2'), 1, 0, uint(-1)}};
        hb_shape(m_hbFont, buffer, features, 2);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        if (count == 1 && info[0].codepoint != 0 && info[0].codepoint != nominal[0])
            form = info[0].codepoint;
        hb_buffer_destroy(buffer);
    }
    // A face has a few hundred forms at most; the characters asked of it stay as few as a text's.
    if (m_forms.size() >= 8192)
        m_forms.clear();
    m_forms.insert(ch, form);
    return form;
}

quint32 VerticalGlyph(const QRawFont& font, char32_t ch)
{
    const std::shared_ptr<TVerticalForms> forms = TVerticalForms::Of(font);
    return forms ? forms->Glyph(ch) : 0;
}

QList<quint32> VerticalGlyphs(const QRawFont& font, const QString& text)
{
    const std::shared_ptr<TVerticalForms> forms = TVerticalForms::Of(font);
    if (!forms)
        return {};
    QList<quint32> glyphs;
    for (const char32_t ch : text.toUcs4()) {
        const QList<quint32> nominal = font.glyphIndexesForString(QString::fromUcs4(&ch, 1));
        if (nominal.size() != 1 || nominal[0] == 0)
            return {};
        const quint32 form = forms->Glyph(ch);
        glyphs << (form ? form : nominal[0]);
    }
    return glyphs;
}
