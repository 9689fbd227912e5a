#pragma once
// The scrollable form in which one contact is edited: photo, name,
// nickname, organization, the seven entity row editors and the note. It maps
// a contact to widgets and back; every entity it gives back is built on a
// copy of the loaded one, so keys the form does not show (phonetic names,
// nickname and organization types, ...) survive. GUI thread only.
#include "core/Contact.h"

#include <QScrollArea>

class AddrEntitiesEditor;
class DateEntitiesEditor;
class GenericEntitiesEditor;
class IMEntitiesEditor;
class QLabel;
class QLineEdit;
class QTextEdit;
class QVBoxLayout;

class ContactEditor : public QScrollArea {
    Q_OBJECT
public:
    // One single-valued part of the contact and the widgets that edit it.
    struct _Fields {
        pim::_Entity source;  // the loaded entity (id, srcId and every key)
        void load(const pim::_Entity& entity) { source = entity; }
        // A copy of the loaded entity for the caller to fill.
        pim::_Entity base() const { return source; }
    };
    struct _NameFields : _Fields {
        QLineEdit *prefix = nullptr, *first = nullptr, *middle = nullptr, *last = nullptr, *suffix = nullptr;
        void load(const pim::_Entity& entity);
        pim::_Entity toEntity() const;  // data1 = pim::fullName of the parts
    };
    struct _NicknameFields : _Fields {
        QLineEdit* nickname = nullptr;
        void load(const pim::_Entity& entity);
        pim::_Entity toEntity() const;  // data2 = 1
    };
    struct _OrganizationFields : _Fields {
        QLineEdit *title = nullptr, *department = nullptr, *company = nullptr;
        void load(const pim::_Entity& entity);
        pim::_Entity toEntity() const;
    };
    struct _NoteFields : _Fields {
        QTextEdit* note = nullptr;
        void load(const pim::_Entity& entity);  // plain text, never markup
        pim::_Entity toEntity() const;
    };
    struct _PhotoFields : _Fields {
        QLabel* label = nullptr;
        QByteArray picture;
        void load(const pim::_Entity& entity);
        void setPhoto(const QByteArray& bytes);
        void reset();  // no picture; id and srcId stay
        pim::_Entity toEntity() const;  // data15 the bytes, data4 their hash
    };

    explicit ContactEditor(QWidget* parent = nullptr);
    ~ContactEditor() override;

    // Appends the contact's rows to the form (called once, after construction).
    void setContact(const pim::_Contact& contact);

    // Puts a picture file into the photo: scaled into 320 x 320 (also
    // enlarged), stored as JPEG; false when it reads as neither JPEG nor PNG.
    bool choosePhoto(const QString& path);

    QWidget* contentWidget = nullptr;
    QWidget* headerWidget = nullptr;
    QVBoxLayout* mainLayout = nullptr;
    _NameFields nameFields;
    _NicknameFields nicknameFields;
    _OrganizationFields organizationFields;
    _NoteFields noteFields;
    _PhotoFields photoFields;
    GenericEntitiesEditor* phoneEditor = nullptr;
    GenericEntitiesEditor* emailEditor = nullptr;
    DateEntitiesEditor* eventEditor = nullptr;
    IMEntitiesEditor* imEditor = nullptr;
    GenericEntitiesEditor* relationEditor = nullptr;
    AddrEntitiesEditor* addressEditor = nullptr;
    GenericEntitiesEditor* websiteEditor = nullptr;

public slots:
    void resetPhoto(const QString&);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
