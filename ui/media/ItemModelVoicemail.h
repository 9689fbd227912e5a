/*
 * Declares the voicemail table model: each row node holds a copy of one _Voicemail, the Column
 * enum numbers the four columns, and the public voicemails list is passed to resetRoots when the
 * rows are replaced.
 */
#pragma once
// The voicemail list of an iPhone, in the order given. GUI thread only.
#include "core/Voicemail.h"
#include "gui/AbsTreeItemModel.h"

class ItemModelVoicemail : public AbsTreeItemModel {
    Q_OBJECT
public:
    struct _VoicemailItemNode : _ItemNode {
        // The node text is left empty because data() reads every cell from the voicemail itself.
        explicit _VoicemailItemNode(const _Voicemail& voicemail) : _ItemNode(0, {}, nullptr), voicemail(voicemail) {}
        _Voicemail voicemail;
    };

    enum Column { Name, Date, Sender, Duration, ColumnCount };

    explicit ItemModelVoicemail(QObject* parent = nullptr);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setVoicemails(const QList<_Voicemail>& list);

    QList<_Voicemail> voicemails;
};
