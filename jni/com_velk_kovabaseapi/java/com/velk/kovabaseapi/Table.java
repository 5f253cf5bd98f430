package com.velk.kovabaseapi;

import com.velk.kovabase.Num;
import java.util.List;

public class Table extends KovabaseObject {
    public native int CreateRowObject(Row row);
    public native int Insert(Row row);
    public native int Update(Row row);
    public native int Delete(Row row);
    public native int Search(char[] subfields, char[] whereClause, boolean recycling, EnumRows rows);
    public native int Search(char[] subfields, char[] whereClause, Envelope envelope, boolean recycling,
                             EnumRows rows);
    public native int GetFields(List<FieldDef> fields);
    public native int GetFieldInformation(FieldInfo fieldInfo);
    public native int CreateFieldDef(FieldDef fieldDef);
    public native int AddField(FieldDef fieldDef);
    public native int AddField(String fieldDefinition);
    public native int AlterField(String fieldDefinition);
    public native int DeleteField(char[] fieldName);
    public native int AddIndex(String indexDefinition);
    public native int DeleteIndex(char[] indexName);
    public native int GetIndexes(List<String> indexDefinitions);
    public native int EnableSubtypes(char[] subtypeFieldName, String subtypeDefinition);
    public native int DisableSubtypes();
    public native int GetDefaultSubtypeCode(Num defaultCode);
    public native int SetDefaultSubtypeCode(int defaultCode);
    public native int CreateSubtype(String subtypeDefinition);
    public native int AlterSubtype(String subtypeDefinition);
    public native int DeleteSubtype(char[] subtypeName);
    public native int SetWriteLock();
    public native int FreeWriteLock();
    public native int LoadOnlyMode(boolean loadOnlyMode);
    public native int IsEditable(Num editable);
    public native int GetRowCount(Num rowCount);
    public native int GetExtent(Envelope extent);
    public native int GetDefinition(StringBuilder definition);
    public native int GetDocumentation(StringBuilder documentation);
    public native int SetDocumentation(String documentation);
}
