package com.velk.kovabaseapi;

import java.util.List;

public class Geodatabase extends KovabaseObject {
    public native int ExecuteSQL(char[] sql, boolean recycling, EnumRows rows);
    public native int OpenTable(char[] path, Table table);
    public native int CreateTable(String tableDefinition, char[] parent, Table table);
    public native int CloseTable(Table table);
    public native int CreateFeatureDataset(String featureDatasetDefinition);
    public native int GetQueryName(char[] path, StringBuilder queryName);
    public native int GetDomains(List<String> domainNames);
    public native int GetDomainDefinition(char[] domainName, StringBuilder domainDefinition);
    public native int CreateDomain(String domainDefinition);
    public native int AlterDomain(String domainDefinition);
    public native int DeleteDomain(char[] domainName);
    public native int Delete(char[] path, char[] datasetType);
    public native int Move(char[] path, char[] newParentPath);
    public native int Rename(char[] path, char[] datasetType, char[] newName);
    public native int GetDatasetDefinition(char[] path, char[] datasetType, StringBuilder definition);
    public native int GetDatasetDocumentation(char[] path, char[] datasetType, StringBuilder documentation);
    public native int GetChildDatasetDefinitions(char[] parentPath, char[] datasetType, List<String> definitions);
    public native int GetRelatedDatasetDefinitions(char[] path, char[] relType, char[] datasetType,
                                                   List<String> definitions);
    public native int GetChildDatasets(char[] parentPath, char[] datasetType, List<String> datasets);
    public native int GetRelatedDatasets(char[] path, char[] relType, char[] datasetType, List<String> datasets);
    public native int GetDatasetTypes(List<String> datasetTypes);
    public native int GetDatasetRelationshipTypes(List<String> relationshipTypes);
}
